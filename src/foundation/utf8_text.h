// Character counting for UTF-8 texts. Columns in plain-text output are counted in characters
// (code points), not bytes, so that labels with accented letters stay aligned and are never cut
// inside a character.
#pragma once

#include <cstddef>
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

}  // namespace quarvel
