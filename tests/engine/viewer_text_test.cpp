#include "engine/viewer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quarvel {
namespace {

TEST(ViewerText, CharacterRule) {
  const std::pair<uint8_t, char16_t> cases[] = {
      {0x00, u'.'},      {0x0A, u'.'},      {0x1F, u'.'},      {0x20, u' '},      {0x41, u'A'},
      {0x7E, u'~'},      {0x7F, u'.'},      {0x80, u'\u20AC'}, {0x81, u'.'},      {0x8A, u'\u0160'},
      {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const auto& [byte, c] : cases) EXPECT_EQ(c, Viewer_Char(byte)) << int(byte);
}

TEST(ViewerText, RowLabels) {
  const struct {
    int64_t Sector;
    int Offset;
    const char* Text;
  } cases[] = {{0, 0, "0"},
               {900000, 0, "900000"},
               {5, 0x10, ":10"},
               {5, 0x180, ":180"},
               {(int64_t{1} << 33) + 1, 0, "8589934593"},
               {int64_t{1} << 62, 0x1F0, ":1F0"}};
  for (const auto& c : cases) {
    char out[24];
    const int n = Viewer_Row_Label(c.Sector, c.Offset, out);
    EXPECT_EQ(std::string(c.Text), std::string(out, static_cast<size_t>(n)));
  }
}

TEST(ViewerText, HexDigitsAndCharactersOfARow) {
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF, 0x41, 0x09};
  char hex[10];
  Viewer_Hex_Digits(bytes, 5, hex);
  EXPECT_EQ("00ABFF4109", std::string(hex, 10));
  char16_t chars[5];
  Viewer_Chars(bytes, 5, chars);
  EXPECT_EQ(u".\u00AB\u00FFA.", std::u16string(chars, 5));
  // An unreadable sector: question marks, never a byte value.
  Viewer_Hex_Digits(nullptr, 5, hex);
  EXPECT_EQ("??????????", std::string(hex, 10));
  Viewer_Chars(nullptr, 5, chars);
  EXPECT_EQ(u"?????", std::u16string(chars, 5));
}

}  // namespace
}  // namespace quarvel
