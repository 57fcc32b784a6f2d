/*
 * Byte-level parsing helpers over string views, with the private Parse_Integer doing all number
 * reading for Str_To_Int64_Def0, Str_To_Int_Def0 and Parse_Range. Token and Token_Count split on a
 * delimiter string, and Between walks tagged sections by advancing a caller-held 1-based Pos.
 * Trimming and padding build new strings; character counts for alignment come from
 * Code_Point_Count while positions stay in bytes.
 */
#include "foundation/text_parse.h"

#include "foundation/exceptions.h"
#include "foundation/utf8_text.h"

namespace quarvel {

namespace {

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // -1 marks a non-hex character; the caller rejects the whole text on it.
  return -1;
}

// Reads S as an integer of `bits` bits; false when it is not one. Hexadecimal digits give the
// bit pattern, so they may fill all bits; decimal values must lie in the signed range.
bool Parse_Integer(std::string_view S, int bits, int64_t& value) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  bool hex = false;
  if (i < S.size() && S[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A bare sign, "$" or "0x" with no digits after it is not a number.
  if (i >= S.size()) return false;
  uint64_t magnitude = 0;
  if (hex) {
    const int max_digits = bits / 4;
    int digits = 0;
    for (; i < S.size(); ++i) {
      const int d = Hex_Digit(S[i]);
      if (d < 0) return false;
      // Leading zeros are not counted, so "$00000000FF" still fits 32 bits; a ninth significant
      // digit fails.
      if (magnitude != 0 || d != 0) ++digits;
      if (digits > max_digits) return false;
      magnitude = (magnitude << 4) | static_cast<uint64_t>(d);
    }
    // Sign-extend the bit pattern from its width.
    int64_t pattern = bits == 64 ? static_cast<int64_t>(magnitude)
                                 : static_cast<int64_t>(static_cast<int32_t>(magnitude));
    value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(pattern)) : pattern;
    return true;
  }
  // For 32 bits the limit is 2147483647, or 2147483648 after a minus sign, so "-2147483648" parses
  // and "2147483648" does not.
  const uint64_t limit = (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    const auto d = static_cast<uint64_t>(S[i] - '0');
    // Rejects before multiplying: at the last digit of "2147483648", 214748364 > (2147483647 - 8)
    // / 10 = 214748363.
    if (magnitude > (limit - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool Str_To_Bool(const std::string& S) {
  const std::string u = Upper_Case(S);
  if (u == "TRUE" || u == "T" || u == "Y" || u == "1" || u == "YES") return true;
  if (u == "FALSE" || u == "F" || u == "N" || u == "0" || u == "NO") return false;
  Assertion_Failure("Unkown boolean string: " + S, "text_parse", __LINE__);
}

bool Is_Digits(std::string_view S) {
  for (const char c : S)
    if (c < '0' || c > '9') return false;
  return true;
}

int64_t Str_To_Int64_Def0(std::string_view S) {
  int64_t value = 0;
  return Parse_Integer(S, 64, value) ? value : 0;
}

int32_t Str_To_Int_Def0(std::string_view S) {
  int64_t value = 0;
  return Parse_Integer(S, 32, value) ? static_cast<int32_t>(value) : 0;
}

std::string Token(int n, std::string_view S, std::string_view Delim) {
  if (n < 1 || S.empty()) return {};
  // An empty Delim cannot split, so S is its only part.
  if (Delim.empty()) return n == 1 ? std::string(S) : std::string();
  size_t start = 0;
  for (int part = 1;; ++part) {
    const size_t end = S.find(Delim, start);
    // The last part runs to the end of S; "a,,b" with n 2 gives "".
    if (part == n) return std::string(S.substr(start, end == S.npos ? S.npos : end - start));
    if (end == S.npos) return {};
    start = end + Delim.size();
  }
}

int Token_Count(std::string_view S, std::string_view Delim) {
  // An empty Delim counts no occurrences, so any non-empty S then has one token.
  return S.empty() ? 0 : Count_Of(Delim, S) + 1;
}

void Parse_Range(std::string_view S, int64_t& From, int64_t& To) {
  const size_t dash = S.find('-');
  const std::string first = Trim_Spaces(S.substr(0, dash));
  int64_t value = 0;
  // A failed part leaves From as it was; in "-5" the dash is found first, so From stays and To
  // becomes 5.
  if (!first.empty() && Parse_Integer(first, 64, value)) From = value;
  if (dash == S.npos) return;
  const std::string second = Trim_Spaces(S.substr(dash + 1));
  if (!second.empty() && Parse_Integer(second, 64, value)) To = value;
}

std::string Between(std::string_view S, std::string_view Open, std::string_view Close, int& Pos) {
  const size_t from = Pos < 1 ? 0 : static_cast<size_t>(Pos) - 1;
  const size_t open = from > S.size() ? S.npos : S.find(Open, from);
  const size_t inner = open == S.npos ? S.npos : open + Open.size();
  const size_t close = inner == S.npos ? S.npos : S.find(Close, inner);
  if (close == S.npos) {
    Pos = 0;
    return {};
  }
  // Pos becomes the 1-based position behind Close: "a<b>c" from Pos 1 returns "b" and sets Pos 5.
  Pos = static_cast<int>(close + Close.size() + 1);
  return std::string(S.substr(inner, close - inner));
}

int Count_Of(std::string_view Sub, std::string_view S) {
  if (Sub.empty()) return 0;
  int count = 0;
  // Searching on from behind each match keeps occurrences from overlapping: "aaa" holds "aa" once.
  for (size_t at = S.find(Sub); at != S.npos; at = S.find(Sub, at + Sub.size())) ++count;
  return count;
}

int Count_Char(std::string_view S, char C, int Start) {
  int count = 0;
  // A Start below 1 counts from the beginning.
  for (size_t i = Start < 1 ? 0 : static_cast<size_t>(Start) - 1; i < S.size(); ++i)
    if (S[i] == C) ++count;
  return count;
}

std::string Trim_Left_Spaces(std::string_view S) {
  const size_t first = S.find_first_not_of(' ');
  return first == S.npos ? std::string() : std::string(S.substr(first));
}

std::string Trim_Right_Spaces(std::string_view S) {
  const size_t last = S.find_last_not_of(' ');
  return last == S.npos ? std::string() : std::string(S.substr(0, last + 1));
}

std::string Trim_Spaces(std::string_view S) {
  return Trim_Left_Spaces(Trim_Right_Spaces(S));
}

std::string Trim_White_Space(std::string_view S) {
  const size_t first = S.find_first_not_of(" \t\r\n");
  if (first == S.npos) return {};
  // A first non-blank guarantees a last one, so the length here cannot wrap around.
  return std::string(S.substr(first, S.find_last_not_of(" \t\r\n") - first + 1));
}

std::string Right_Str(std::string_view S, int n) {
  const int count = Code_Point_Count(S);
  if (n >= count) return std::string(S);
  if (n <= 0) return {};
  return std::string(S.substr(Code_Point_Offset(S, count - n)));
}

std::string Pad_Right(std::string_view S, int n, char C) {
  std::string out(S);
  const int count = Code_Point_Count(S);
  // Each C adds one character, so n - count copies reach exactly n characters.
  if (n > count) out.append(static_cast<size_t>(n - count), C);
  return out;
}

std::string Spaces(int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

std::string Adjust_Line_Breaks(std::string_view S) {
  std::string out;
  out.reserve(S.size() + S.size() / 16);
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // A CR directly followed by LF is one break; "a\n\rb" has two and becomes "a\r\n\r\nb".
      if (c == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Upper_Case(std::string_view S) {
  std::string out(S);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace quarvel
