/*
 * Checks the text formatting helpers against fixed expected strings: thousands grouping of 64-bit
 * counts, byte sizes with binary prefixes, day fractions as hours:minutes:seconds, a formatter for
 * one %s, integer and flag text, clamped percentages and framed text boxes. Several tests walk a
 * table of inputs and expected outputs and stream the input into the failure message, so a failing
 * row names itself.
 */
#include "foundation/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

// Commas go after every three digits counted from the right, and a minus sign stays in front of
// the first group.
TEST(FormatCount, GroupsThousandsExactlyForAll64BitValues) {
  EXPECT_EQ("0", Format_Count(0));
  EXPECT_EQ("999", Format_Count(999));
  EXPECT_EQ("1,000", Format_Count(1000));
  EXPECT_EQ("-1,234,567", Format_Count(-1234567));
  // Above 2^53 a detour through double would change the last digits.
  EXPECT_EQ("9,007,199,254,740,993", Format_Count(9007199254740993LL));
  EXPECT_EQ("9,223,372,036,854,775,807", Format_Count(std::numeric_limits<int64_t>::max()));
  // The int64 minimum has no positive counterpart in int64, so it is a separate case from the
  // maximum one line above.
  EXPECT_EQ("-9,223,372,036,854,775,808", Format_Count(std::numeric_limits<int64_t>::min()));
}

// With 4 digits a value keeps two decimals below 10, one below 100 and none from 100 on: 5 B gives
// 5.00 B, 12.3 MB gives 12.3 MB and 512 B gives 512 B. With 3 digits one decimal fewer is kept, so
// 1536 bytes gives 1.5 KB. Y is the last prefix, so 2^90 bytes is 1,024 YB and 2^100 bytes is
// 1,048,576 YB.
TEST(FormatSize, BinaryPrefixesWithSignificantDigits) {
  const double KB = 1024.0, MB = KB * KB, GB = MB * KB;
  const struct {
    int digits;
    double bytes;
    const char* expected;
  } cases[] = {
      {4, 0, "0.00 B"},
      {4, 5, "5.00 B"},
      {4, 512, "512 B"},
      {4, 1024, "1,024 B"},  // divided only while above 1024
      {4, 1536, "1.50 KB"},
      {4, 1025 * KB, "1.00 MB"},
      {4, 12.3 * MB, "12.3 MB"},
      {4, 123.4 * MB, "123 MB"},
      {4, 1000 * MB, "1,000 MB"},
      {4, 1.5 * GB, "1.50 GB"},
      {4, 2.0 * 1024 * GB, "2.00 TB"},
      {3, 1536, "1.5 KB"},
      {4, std::ldexp(1.0, 90), "1,024 YB"},  // no prefix beyond Y
      {4, std::ldexp(1.0, 100), "1,048,576 YB"},
  };
  // The byte count is streamed with each failure because several rows share the same digits.
  for (const auto& c : cases) EXPECT_EQ(c.expected, Format_Size(c.digits, c.bytes)) << c.bytes;
}

// The argument counts days, so 1.5 gives 36 hours. A negative span keeps its sign on the hours,
// and NaN gives all zeros.
TEST(FormatDuration, HoursAreNotWrappedAt24) {
  EXPECT_EQ("36:00:00", Format_Duration(1.5));
  EXPECT_EQ("00:00:00", Format_Duration(0));
  EXPECT_EQ("06:00:00", Format_Duration(0.25));
  EXPECT_EQ("240:00:00", Format_Duration(10));
  EXPECT_EQ("00:00:01", Format_Duration(1.5 / 86400));  // truncated, not rounded
  // 90.75 seconds gives one minute and 30 seconds; the fraction of a second is dropped.
  EXPECT_EQ("00:01:30", Format_Duration(90.75 / 86400));
  EXPECT_EQ("-12:00:00", Format_Duration(-0.5));
  EXPECT_EQ("00:00:00", Format_Duration(std::nan("")));
}

// One %s is filled, and its flags and width apply, so %-4s pads "ab" on the right to four columns.
// %% becomes a single percent sign, and a format without directives comes back unchanged, with the
// argument ignored.
TEST(FormatS, FillsTheOneStringDirective) {
  EXPECT_EQ("Drive sda", Format_S("Drive %s", "sda"));
  EXPECT_EQ("50%", Format_S("%s%%", "50"));
  EXPECT_EQ("ab  |", Format_S("%-4s|", "ab"));
  EXPECT_EQ("no directive", Format_S("no directive", "x"));
}

// Each of these throws EAssertionFailed: another conversion, a second %s, a lone trailing %, a
// width taken from an argument, another directive before %s, and an indexed %1:s.
TEST(FormatS, AnyOtherDirectiveIsAnAssertion) {
  for (const char* fmt : {"%d", "%s and %s", "100%", "%*s", "%x %s", "%1:s"})
    EXPECT_THROW(Format_S(fmt, "x"), EAssertionFailed) << fmt;
}

// By default Int_To_Hex prints two hex digits per byte of the argument's type, so -1 is eight F's
// as int32 and sixteen as int64. A given width is only a minimum: 0xABC with width 2 still shows
// all three digits.
TEST(IntegerText, DecimalAndHexInTheWidthOfTheType) {
  EXPECT_EQ("-9223372036854775808", Int_To_Str(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ("FFFFFFFF", Int_To_Hex(int32_t{-1}));
  EXPECT_EQ("FFFFFFFFFFFFFFFF", Int_To_Hex(int64_t{-1}));
  EXPECT_EQ("00000000000000FF", Int_To_Hex(int64_t{255}));
  EXPECT_EQ("0A", Int_To_Hex(int32_t{10}, 2));
  EXPECT_EQ("ABC", Int_To_Hex(uint32_t{0xABC}, 2));
  EXPECT_EQ("8000000000000000", Int_To_Hex(uint64_t{1} << 63));
  EXPECT_EQ("TRUE", Bool_To_Str(true));
  EXPECT_EQ("FALSE", Bool_To_Str(false));
  EXPECT_EQ("yes", Choose_Str(true, "yes", "no"));
  EXPECT_EQ("no", Choose_Str(false, "yes", "no"));
}

// The bits 0x20, 0x10, 0x08, 0x04, 0x02 and 0x01 give a, d, l, s, h and r in the first six places.
// The seventh place shows c for 0x800 or y for 0x4000, and y wins when both are set, as in 0x4800.
// Other bits, such as the upper 16, leave every place an underscore.
TEST(AttributeLetters, EachFlagHasItsPlace) {
  const struct {
    uint32_t flags;
    const char* expected;
  } cases[] = {
      {0, "_______"},          {0x20, "a______"},   {0x10, "_d_____"},   {0x08, "__l____"},
      {0x04, "___s___"},       {0x02, "____h__"},   {0x01, "_____r_"},   {0x3F, "adlshr_"},
      {0x800, "______c"},      {0x4000, "______y"}, {0x4800, "______y"}, {0x21, "a____r_"},
      {0xFFFF0000, "_______"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Attribute_Letters(c.flags)) << c.flags;
}

TEST(Percent, ClampsAndRoundsHalvesToEven) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    int64_t cur, from, to;
    int expected;
  } cases[] = {
      {5, 0, 10, 50}, {10, 0, 10, 100}, {11, 0, 10, 100},    {0, 0, 10, 0},
      {-1, 0, 10, 0}, {1, 0, 8, 12},    {3, 0, 8, 38},       {1, 0, 3, 33},
      {2, 0, 3, 67},  {5, 10, 5, 100},  {150, 100, 200, 50}, {0, kMin, kMax, 50},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Percent(c.cur, c.from, c.to)) << c.cur << " " << c.from << " " << c.to;
}

// Each line sits between | signs and is padded with spaces to the widest line or to min_width,
// whichever is larger. Rows end with CRLF, and the filler rows added to reach min_lines have + at
// both ends. A lone CR, a lone LF and CRLF all end a line, and a trailing break adds no row. Width
// counts characters, so the two-byte ä takes one column.
TEST(BoxText, FramesLinesPaddedToTheWidestAndFillsUpToMinLines) {
  const struct {
    const char* text;
    int min_width, min_lines;
    const char* expected;
  } cases[] = {
      {"ab\ncde", 0, 0, "+---+\r\n|ab |\r\n|cde|\r\n+---+"},
      {"x", 4, 3, "+----+\r\n|x   |\r\n+    +\r\n+    +\r\n+----+"},
      {"a\rb\r\n", 1, 1, "+-+\r\n|a|\r\n|b|\r\n+-+"},
      {"", 2, 0, "+--+\r\n+--+"},
      {"\xC3\xA4\nab", 0, 0, "+--+\r\n|\xC3\xA4 |\r\n|ab|\r\n+--+"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Box_Text(c.text, c.min_width, c.min_lines)) << c.text;
}

}  // namespace
}  // namespace quarvel
