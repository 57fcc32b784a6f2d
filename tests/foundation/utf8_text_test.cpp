#include "foundation/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

TEST(Utf8Text, FindsTheFirstCharacterThatIsNotWellFormed) {
  const struct {
    std::string text;
    size_t offset;
  } cases[] = {
      {"abc é € 😀", std::string::npos},
      {"a\xC3", 1},              // cut short
      {"ab\xC0\xAF", 2},         // overlong
      {"\xED\xA0\x80", 0},       // surrogate
      {"x\xF4\x90\x80\x80", 1},  // beyond U+10FFFF
      {"\x80", 0},               // continuation without a lead
      {"é\xFF", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Invalid_Utf8_Offset(c.text), c.offset) << c.text;
    // Byte by byte the checker refuses the same texts: at a bad byte or by ending mid-way.
    TUtf8Checker checker;
    bool ok = true;
    for (const char b : c.text) ok = ok && checker.Feed(static_cast<uint8_t>(b));
    EXPECT_EQ(ok && !checker.Pending(), c.offset == std::string::npos) << c.text;
  }
}

TEST(Utf8Text, DecodesAndEncodesEveryLength) {
  for (const char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF'}) {
    std::string text;
    Append_Utf8(text, c);
    size_t length = 0;
    EXPECT_EQ(Decode_Utf8(text, 0, length), c);
    EXPECT_EQ(length, text.size());
  }
}

}  // namespace
}  // namespace quarvel
