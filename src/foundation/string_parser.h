// Walking through a delimited text token by token. The delimiter is one program-wide value: a
// parser installs its own while it lives and puts the previous one back when it goes, so nested
// parsers must end in the reverse order of their creation.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

class TNewStringParser {
 public:
  // Installs ADelimiter as the program-wide delimiter and starts at position 1 of AText.
  TNewStringParser(const std::string& ADelimiter, std::string AText);
  // Restores the delimiter that was installed before.
  virtual ~TNewStringParser();
  TNewStringParser(const TNewStringParser&) = delete;
  TNewStringParser& operator=(const TNewStringParser&) = delete;

  // The program-wide delimiter ("," until a parser installs another).
  static std::string GetDelimiter();
  static void SetDelimiter(const std::string& ADelimiter);

  // The token around Index: from behind the previous delimiter to before the next. Empty when
  // Index lies outside Text or on a delimiter.
  std::string GetToken() const;
  // Moves Index behind the next delimiter at or after it; false (Index unchanged) when there is
  // none.
  bool NextToken();
  // Delimiters in Text + 1; 0 for an empty Text.
  int32_t TokenCount() const;

  std::string Text;
  std::string OldDelimiter;
  int32_t Index = 1;  // 1-based byte position in Text
};

// Parses a text line by line: any line breaks become CR LF, the delimiter.
class TNewLineParser : public TNewStringParser {
 public:
  explicit TNewLineParser(const std::string& AText);
};

}  // namespace quarvel
