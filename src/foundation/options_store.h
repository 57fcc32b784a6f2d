// The generic options store: the INI file "fmr.ini" beside the program file, read once as UTF-8
// on first use and never written. A key missing from the file gives the built-in default for its
// section and key ("otheroptions,4KBSectors=No"), else "". Sections and keys ignore case.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quarvel {

class TOptionsStore {
 public:
  // The file is read on the first Read_String, not here.
  explicit TOptionsStore(std::string Path);

  std::string Read_String(std::string_view Section, std::string_view Key);
  // The value read as a Boolean (Str_To_Bool): EAssertionFailed for a text that is none.
  bool Read_Bool(std::string_view Section, std::string_view Key);

  const std::string& Path() const { return fPath; }

  // The values an INI text gives: "[section]" lines open sections, "name=value" lines inside a
  // section set values (name and value trimmed; the first of repeated names counts), lines
  // starting with ";" or "#" and anything else are skipped. Keys are "section\nname" in lower
  // case.
  static std::map<std::string, std::string> Parse(std::string_view Text);

 private:
  void Load();

  std::string fPath;
  bool fLoaded = false;
  std::map<std::string, std::string> fValues;
};

// The store over "fmr.ini" in the folder of the running program (or the file set below).
TOptionsStore& Options_Store();
// Points the store at another file, read afresh on next use; "" returns to the file beside the
// program. For tests.
void Set_Options_File(const std::string& Path);
// The folder of the running program's file + "/fmr.ini"; "fmr.ini" when that is unknown.
std::string Default_Options_File();

}  // namespace quarvel
