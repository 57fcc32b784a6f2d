/*
 * Validates and converts UTF-8 by the well-formedness rules. Utf8_Lead classifies a lead byte and
 * narrows the range of the second byte. The whole-string decoder and the byte-at-a-time
 * TUtf8Checker both build on it, so they accept the same sequences. Append_Utf8 encodes in the
 * other direction.
 */
#include "foundation/utf8_text.h"

namespace quarvel {

bool Utf8_Lead(uint8_t B, size_t& N, uint8_t& Low, uint8_t& High) {
  Low = 0x80;
  High = 0xBF;
  if (B < 0x80) {
    N = 1;
  } else if (B >= 0xC2 && B <= 0xDF) {
    N = 2;
  } else if (B >= 0xE0 && B <= 0xEF) {
    N = 3;
    if (B == 0xE0) Low = 0xA0;   // overlong
    if (B == 0xED) High = 0x9F;  // surrogates
  } else if (B >= 0xF0 && B <= 0xF4) {
    N = 4;
    if (B == 0xF0) Low = 0x90;   // overlong
    if (B == 0xF4) High = 0x8F;  // beyond U+10FFFF
  } else {
    return false;
  }
  return true;
}

char32_t Decode_Utf8(std::string_view Text, size_t i, size_t& Length) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(Text[k]); };
  size_t n = 0;
  uint8_t low = 0, high = 0;
  // Requires i < Text.size(). A sequence cut off by the end of Text is refused, and on any refusal
  // Length is left as the caller set it.
  if (!Utf8_Lead(byte(i), n, low, high) || Text.size() - i < n) return 0;
  // Keeps the payload bits of the lead byte. For n = 2 the mask is 0x1F, so C3 A9 gives 3, then (3
  // << 6) | 0x29 = 0xE9.
  char32_t c = byte(i) & (0x7F >> (n == 1 ? 0 : n));
  for (size_t k = 1; k < n; ++k) {
    const uint8_t b = byte(i + k);
    if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  Length = n;
  return c;
}

void Append_Utf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

size_t Invalid_Utf8_Offset(std::string_view S) {
  for (size_t i = 0; i < S.size();) {
    // Reset every round, because Decode_Utf8 leaves it alone on failure; each step jumps a whole
    // sequence, so a continuation byte is never taken for a start.
    size_t length = 0;
    Decode_Utf8(S, i, length);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

bool TUtf8Checker::Feed(uint8_t B) {
  if (fNeed > 0) {
    if (B < fLow || B > fHigh) return false;
    --fNeed;
    // Only the first continuation byte uses the narrowed range from Utf8_Lead; the range goes back
    // to 80..BF for the rest.
    fLow = 0x80;
    fHigh = 0xBF;
    return true;
  }
  size_t n = 0;
  if (!Utf8_Lead(B, n, fLow, fHigh)) return false;
  fNeed = n - 1;
  return true;
}

}  // namespace quarvel
