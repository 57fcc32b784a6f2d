/*
 * Parses an INI text into a map keyed by lower-cased section and name, and answers reads from that
 * map. A missing key falls back to a built-in default table, then to "". The store loads its file
 * lazily on the first read and keeps the result. A process-wide store created on demand holds it,
 * and Set_Options_File discards that store so the next Options_Store call builds a fresh one over
 * the new path.
 */
#include "foundation/options_store.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>

#include "foundation/log.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

// An options file is a few lines; anything past this is not read.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

// Built-in defaults, "section,key=value".
constexpr std::array<std::string_view, 1> kDefaults = {"otheroptions,4KBSectors=No"};

// Only ASCII letters are folded. Other bytes, including UTF-8 sequences, stay as they are, so
// names match regardless of case only in their ASCII letters.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Spaces and tabs around names and values do not count.
std::string Trim_Blank(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Inner blanks stay: "  a b\t" gives "a b". A string of blanks only gives "".
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// A line feed joins section and name. Parse splits lines at line feeds, so no parsed section or
// name contains one, and two different pairs cannot give the same key.
std::string Value_Key(std::string_view Section, std::string_view Key) {
  return Lower(Section) + '\n' + Lower(Key);
}

// Each default entry is split at its first comma and at the first '=' after it. It is compared
// through the same lower-cased key, so defaults also match regardless of case.
std::optional<std::string> Default_Value(std::string_view Section, std::string_view Key) {
  const std::string wanted = Value_Key(Section, Key);
  for (std::string_view entry : kDefaults) {
    const size_t comma = entry.find(',');
    const size_t equals = entry.find('=', comma);
    if (Value_Key(entry.substr(0, comma), entry.substr(comma + 1, equals - comma - 1)) == wanted)
      return std::string(entry.substr(equals + 1));
  }
  return std::nullopt;
}

struct OptionsState {
  std::string path_override;
  std::unique_ptr<TOptionsStore> store;
};

OptionsState& State() {
  static OptionsState state;
  return state;
}

}  // namespace

TOptionsStore::TOptionsStore(std::string Path) : fPath(std::move(Path)) {}

std::map<std::string, std::string> TOptionsStore::Parse(std::string_view Text) {
  // A UTF-8 byte order mark at the start is skipped so that it does not stick to the first line.
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
  std::map<std::string, std::string> values;
  std::optional<std::string> section;
  while (!Text.empty()) {
    // CR and LF each end a line, so CRLF leaves an empty line between them, which is skipped as
    // blank.
    const size_t end = Text.find_first_of("\r\n");
    const std::string line = Trim_Blank(Text.substr(0, end));
    Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A header without ']' leaves no section open, so the values that follow are dropped until the
    // next valid header.
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = close == std::string::npos ? std::nullopt
                                           : std::optional(Trim_Blank(line.substr(1, close - 1)));
      continue;
    }
    const size_t equals = line.find('=');
    // Values before the first header, and lines without '=', are skipped.
    if (!section || equals == std::string::npos) continue;
    // try_emplace keeps the first value of a repeated key. A later duplicate, even with letters of
    // another case, is ignored.
    values.try_emplace(Value_Key(*section, Trim_Blank(line.substr(0, equals))),
                       Trim_Blank(line.substr(equals + 1)));
  }
  return values;
}

void TOptionsStore::Load() {
  // The store is marked loaded before the open, so a missing or unreadable file is not tried again
  // on each read. The store then serves only defaults.
  fLoaded = true;
  std::ifstream file(fPath, std::ios::binary);
  if (!file) return;
  // The buffer is allocated at the full limit and shrunk to the number of bytes actually read.
  std::string text(static_cast<size_t>(kMaxFileBytes), '\0');
  file.read(text.data(), kMaxFileBytes);
  text.resize(static_cast<size_t>(file.gcount()));
  // peek tells whether bytes remain after a read that stopped at the limit. A file of exactly 1
  // MiB is read whole and not reported.
  if (file.peek() != std::char_traits<char>::eof())
    Write_Log("Options file " + fPath + " is larger than 1 MiB; the rest is not read");
  fValues = Parse(text);
}

std::string TOptionsStore::Read_String(std::string_view Section, std::string_view Key) {
  if (!fLoaded) Load();
  const auto it = fValues.find(Value_Key(Section, Key));
  if (it != fValues.end()) return it->second;
  // A key present in the file with an empty value returns "" and does not fall back to the
  // default.
  return Default_Value(Section, Key).value_or("");
}

bool TOptionsStore::Read_Bool(std::string_view Section, std::string_view Key) {
  return Str_To_Bool(Read_String(Section, Key));
}

std::string Default_Options_File() {
  std::array<char, 4096> path{};
  // readlink writes no terminator, so the string is built from the length n it returns.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "fmr.ini";
  const std::string exe(path.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  // The file name replaces everything after the last slash: "/usr/bin/app" gives
  // "/usr/bin/fmr.ini".
  return slash == std::string::npos ? "fmr.ini" : exe.substr(0, slash + 1) + "fmr.ini";
}

TOptionsStore& Options_Store() {
  OptionsState& state = State();
  // The store is built on the first call, over the override path when one is set.
  if (!state.store)
    state.store = std::make_unique<TOptionsStore>(
        state.path_override.empty() ? Default_Options_File() : state.path_override);
  return *state.store;
}

void Set_Options_File(const std::string& Path) {
  OptionsState& state = State();
  state.path_override = Path;
  // This destroys the current store, so a reference returned earlier by Options_Store must not be
  // kept across this call.
  state.store.reset();
}

}  // namespace quarvel
