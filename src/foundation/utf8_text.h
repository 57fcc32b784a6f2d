// Character counting for UTF-8 texts. Columns in plain-text output are counted in characters
// (code points), not bytes, so that labels with accented letters stay aligned and are never cut
// inside a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// Number of code points: every byte that does not continue a multi-byte sequence.
inline int Code_Point_Count(std::string_view text) {
  int count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// Byte offset at which code point number n (0-based) starts; the text's size when n reaches
// past its end, 0 when n <= 0.
inline size_t Code_Point_Offset(std::string_view text, int n) {
  if (n <= 0) return 0;
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == n) return i;
    ++seen;
  }
  return text.size();
}

// What the first byte of a sequence says: its length N (1 to 4) and the range Low..High the
// second byte must lie in (overlong forms, surrogates and values beyond U+10FFFF are not
// well-formed). False for a byte that starts no well-formed sequence.
bool Utf8_Lead(uint8_t B, size_t& N, uint8_t& Low, uint8_t& High);

// The code point of the well-formed sequence at Text[i], its length in Length; Length stays 0
// (and the result is 0) when the bytes there are no well-formed sequence.
char32_t Decode_Utf8(std::string_view Text, size_t i, size_t& Length);

// Code point C (at most U+10FFFF) appended to Out as UTF-8.
void Append_Utf8(std::string& Out, char32_t C);

// Byte offset of the first character of S that is not well-formed UTF-8, or npos when S is.
size_t Invalid_Utf8_Offset(std::string_view S);

// Checks UTF-8 one byte at a time, for readers that see a text byte by byte.
class TUtf8Checker {
 public:
  // False when B can neither continue the sequence begun nor start a new one.
  bool Feed(uint8_t B);
  // A sequence is begun but not complete.
  bool Pending() const { return fNeed > 0; }

 private:
  size_t fNeed = 0;
  uint8_t fLow = 0x80;  // allowed range of the next continuation byte
  uint8_t fHigh = 0xBF;
};

}  // namespace quarvel
