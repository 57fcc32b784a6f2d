/*
 * Converts a string entry to UTF-8: 8-bit text is copied as it is, and UTF-16 is decoded pair by
 * pair and re-encoded.
 */
#include "foundation/var_rec.h"

#include "foundation/utf8_text.h"

namespace quarvel {

std::string TVarRec::As_Utf8() const {
  if (VType == vtAnsiString) return std::string(fText);
  if (VType != vtUnicodeString) return {};
  std::string out;
  for (size_t i = 0; i < fText16.size(); ++i) {
    char32_t c = fText16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < fText16.size() && fText16[i + 1] >= 0xDC00 &&
        fText16[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i consumes the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (fText16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Append_Utf8(out, c);
  }
  return out;
}

}  // namespace quarvel
