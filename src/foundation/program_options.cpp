/*
 * Keeps one process-wide TProgramOptions and copies it to and from the LocalMachine settings
 * store. The values live under the group kOptionsKey, one named string value per field.
 */
#include "foundation/program_options.h"

#include "foundation/registry_access.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

std::string Read_Value(const char* Name) {
  return Reg_Read_String(TRegistryRoot::LocalMachine, kOptionsKey, Name);
}

void Write_Value(const char* Name, const std::string& Value) {
  Reg_Write_String(TRegistryRoot::LocalMachine, kOptionsKey, Name, Value);
}

}  // namespace

TProgramOptions& Program_Options() {
  static TProgramOptions options;
  return options;
}

void Read_Options() {
  TProgramOptions& options = Program_Options();
  // Defaults are restored first, so a value that is missing or stored empty gives its default
  // rather than what an earlier read left.
  options = TProgramOptions{};
  if (std::string s = Read_Value("FathomerFATPath"); !s.empty()) options.FathomerFATPath = s;
  if (std::string s = Read_Value("FathomerNTPath"); !s.empty()) options.FathomerNTPath = s;
  // A stored text that is no number becomes 0, so "abc" gives SampleRate 0, not the default 512.
  if (std::string s = Read_Value("SampleRate"); !s.empty()) options.SampleRate = Str_To_Int_Def0(s);
  // Any nonzero number is true: "2" turns HotFFT on, while "0" or a text that is no number turns
  // it off.
  if (std::string s = Read_Value("HotFFT"); !s.empty()) options.HotFFT = Str_To_Int_Def0(s) != 0;
  if (std::string s = Read_Value("FilterPeriod"); !s.empty()) {
    options.FilterPeriod = Str_To_Int_Def0(s);
  }
}

void Write_Options() {
  const TProgramOptions& options = Program_Options();
  Write_Value("FathomerFATPath", options.FathomerFATPath);
  Write_Value("FathomerNTPath", options.FathomerNTPath);
  // Numbers are written in decimal, the form Read_Options reads back. FilterPeriod's default is
  // written as 2147483647.
  Write_Value("SampleRate", std::to_string(options.SampleRate));
  Write_Value("HotFFT", options.HotFFT ? "1" : "0");
  Write_Value("FilterPeriod", std::to_string(options.FilterPeriod));
}

}  // namespace quarvel
