/*
 * Checks the text forms of binary data. BASE64 is plain one-line base64 with padding; any other
 * encoding name means CBASE64, which is base64 of a run-length code that starts with the original
 * length as a four-byte little-endian value. Text_To_Binary returns the number of bytes written or
 * -1, and Binary_Text_Size reports the decoded size or -1 without a destination buffer.
 */
#include "foundation/binary_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/little_endian.h"

namespace quarvel {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Decoded(std::string_view encoding, const std::string& text, size_t room) {
  // Filling with 0xEE exposes untouched bytes. A failed decode becomes the two-byte marker BA D0,
  // which no case expects; otherwise the result is trimmed to the count written.
  std::vector<uint8_t> dest(room, 0xEE);
  const int64_t n = Text_To_Binary(encoding, text, dest.data(), dest.size());
  if (n < 0) return {0xBA, 0xD0};
  dest.resize(static_cast<size_t>(n));
  return dest;
}

TEST(BinaryText, Base64IsOneLineOfTheStandardAlphabetWithPadding) {
  const struct {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Binary_To_Text("BASE64", c.data.data(), c.data.size()), c.text);
    // Eight bytes of room cover every case, so the trim checks the returned count and not the
    // buffer size.
    EXPECT_EQ(Decoded("BASE64", c.text, 8), Bytes(c.data)) << c.text;
    EXPECT_EQ(Binary_Text_Size("BASE64", c.text), static_cast<int64_t>(c.data.size()));
  }
  std::vector<uint8_t> big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  const std::string text = Binary_To_Text("BASE64", big.data(), big.size());
  // Even 100000 bytes come out as a single line, and that line decodes back to the same bytes.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Decoded("BASE64", text, big.size()), big);
}

TEST(BinaryText, CompressedTextIsBase64OfTheRunLengthCodeWithItsLengthFirst) {
  std::vector<uint8_t> data(5000, 0);
  for (size_t i = 4000; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const std::string text = Binary_To_Text("CBASE64", data.data(), data.size());
  // The data is 4000 zero bytes followed by 1000 varying ones. Plain base64 of 5000 bytes takes
  // 6668 characters, so a text under 2000 shows that the zero run was compressed.
  EXPECT_LT(text.size(), 2000u);
  std::vector<uint8_t> code(text.size());
  // Decoding the compressed text as plain BASE64 exposes the code itself, whose first four bytes
  // hold the original length.
  ASSERT_GT(Text_To_Binary("BASE64", text, code.data(), code.size()), 4);
  EXPECT_EQ(Le32(code.data()), 5000u);
  EXPECT_EQ(Binary_Text_Size("CBASE64", text), 5000);
  EXPECT_EQ(Decoded("CBASE64", text, 5000), data);
  // Any name but "BASE64" means the compressed form.
  EXPECT_EQ(Binary_To_Text("other", data.data(), data.size()), text);
  // Empty data round-trips, and a buffer of zero bytes is enough to receive it.
  EXPECT_EQ(Decoded("CBASE64", Binary_To_Text("CBASE64", "", 0), 0), std::vector<uint8_t>{});
}

TEST(BinaryText, DestinationTooSmallOrMalformedTextLeavesTheDestinationUntouched) {
  const std::vector<uint8_t> hundred(100, 7);
  const std::string compressed = Binary_To_Text("CBASE64", hundred.data(), hundred.size());
  const std::string plain = Binary_To_Text("BASE64", hundred.data(), hundred.size());
  std::string broken_code = compressed;
  // Text position 8 begins the third base64 group, which encodes code bytes 6 to 8. That lies past
  // the four-byte length, so only the blocks are damaged.
  broken_code[8] = broken_code[8] == 'A' ? 'B' : 'A';
  const struct {
    std::string encoding;
    std::string text;
  } cases[] = {
      {"CBASE64", compressed},   // stored length 100, room for 96
      {"BASE64", plain},         // 100 bytes, room for 96
      {"BASE64", "TWF"},         // not a whole group
      {"BASE64", "TW=u"},        // padding inside
      {"BASE64", "TW u"},        // blank inside
      {"BASE64", "TWE*"},        // outside the alphabet
      {"CBASE64", "AAA="},       // too short for a length
      {"CBASE64", broken_code},  // blocks that do not add up
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> dest(96, 0xEE);
    // Every failure must return -1 before writing anything, so the 0xEE fill survives intact.
    EXPECT_EQ(Text_To_Binary(c.encoding, c.text, dest.data(), dest.size()), -1) << c.text;
    EXPECT_EQ(dest, std::vector<uint8_t>(96, 0xEE)) << c.text;
  }
}

TEST(BinaryText, AStoredLengthBeyondWhatTheCodeCanExpandToIsRefused) {
  // Four bytes claiming 2 GiB with no blocks behind them.
  const uint8_t code[4] = {0x00, 0x00, 0x00, 0x80};
  const std::string text = Binary_To_Text("BASE64", code, sizeof code);
  // The stored length is checked against what the following blocks can produce, so a bare length
  // fails. Text that is not base64 also gives -1.
  EXPECT_EQ(Binary_Text_Size("CBASE64", text), -1);
  EXPECT_EQ(Binary_Text_Size("CBASE64", "not base64"), -1);
}

}  // namespace
}  // namespace quarvel
