/*
 * A parser keeps its own Text and a 1-based Index, while the delimiter lives in one function-local
 * static string that every parser reads at each call. The constructor saves the delimiter in place
 * and installs its own; the destructor puts the saved one back, so every parser's calls see
 * whichever delimiter was installed last.
 */
#include "foundation/string_parser.h"

#include "foundation/text_parse.h"

namespace quarvel {

namespace {

std::string& Delimiter() {
  static std::string delimiter = ",";
  return delimiter;
}

}  // namespace

TNewStringParser::TNewStringParser(const std::string& ADelimiter, std::string AText)
    : Text(std::move(AText)), OldDelimiter(GetDelimiter()) {
  // OldDelimiter was captured in the initialiser list, before this call replaces the shared value.
  SetDelimiter(ADelimiter);
}

TNewStringParser::~TNewStringParser() {
  SetDelimiter(OldDelimiter);
}

std::string TNewStringParser::GetDelimiter() {
  return Delimiter();
}

void TNewStringParser::SetDelimiter(const std::string& ADelimiter) {
  Delimiter() = ADelimiter;
}

std::string TNewStringParser::GetToken() const {
  if (Index < 1 || static_cast<size_t>(Index) > Text.size()) return {};
  const std::string& delimiter = Delimiter();
  const size_t at = static_cast<size_t>(Index) - 1;
  if (delimiter.empty()) return Text;
  // On a delimiter: an occurrence that starts at most its length - 1 before Index covers it.
  const size_t near =
      Text.find(delimiter, at + 1 >= delimiter.size() ? at + 1 - delimiter.size() : 0);
  // With Text "ab,cd" and Index 3 the comma itself is hit and "" returns; Index 4 gives start 3
  // and the token "cd".
  if (near != std::string::npos && near <= at) return {};
  const size_t previous = Text.rfind(delimiter, at);
  const size_t start = previous == std::string::npos ? 0 : previous + delimiter.size();
  const size_t end = Text.find(delimiter, at);
  return Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool TNewStringParser::NextToken() {
  const std::string& delimiter = Delimiter();
  if (delimiter.empty()) return false;
  const size_t from = Index < 1 ? 0 : static_cast<size_t>(Index) - 1;
  if (from >= Text.size()) return false;
  const size_t next = Text.find(delimiter, from);
  if (next == std::string::npos) return false;
  // Index becomes the 1-based position just behind the delimiter: "ab,cd" from Index 1 finds the
  // comma at offset 2 and sets Index 4.
  Index = static_cast<int32_t>(next + delimiter.size() + 1);
  return true;
}

int32_t TNewStringParser::TokenCount() const {
  return Token_Count(Text, Delimiter());
}

TNewLineParser::TNewLineParser(const std::string& AText)
    : TNewStringParser("\r\n", Adjust_Line_Breaks(AText)) {}

}  // namespace quarvel
