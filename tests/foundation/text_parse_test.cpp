/*
 * Checks the text parsing helpers: booleans from words, integer parsing that falls back to zero,
 * digit tests, one-based tokens, number ranges, sections between markers, counting, trimming and
 * padding by characters, and line-break normalising. The table-driven tests stream the failing
 * input with each expectation.
 */
#include "foundation/text_parse.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

// Case is ignored: y, yes, t, true and 1 give true, and n, no, f, false and 0 give false.
TEST(StrToBool, AcceptsTheKnownWordsInAnyCase) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"y", true},  {"Yes", true}, {"TRUE", true},   {"t", true},  {"1", true},
               {"N", false}, {"no", false}, {"False", false}, {"f", false}, {"0", false}};
  for (const auto& c : cases) EXPECT_EQ(c.value, Str_To_Bool(c.text)) << c.text;
}

// Any other text, even empty text or text with a leading space, throws EAssertionFailed. Its
// message starts with the fixed prefix, then the text itself, then the unit and line where the
// assertion was raised.
TEST(StrToBool, OtherTextIsAnAssertionNamingTheText) {
  for (const char* text : {"maybe", "", " yes", "2"}) {
    try {
      Str_To_Bool(text);
      ADD_FAILURE() << "no assertion for '" << text << "'";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(0u, e.Message().find(std::string("Unkown boolean string: ") + text +
                                     " (text_parse, line "))
          << e.Message();
    }
  }
}

// Both parsers accept an optional sign, leading spaces but not trailing ones, and $ or 0x for hex.
// Malformed text and values outside the target type give 0. Hex is read as unsigned bits:
// $FFFFFFFF is 4294967295 as int64 but -1 as int32, and $FFFFFFFFFFFFFFFF is -1 as int64. One more
// hex digit gives 0, and the 32-bit parser refuses 2147483648 while taking -2147483648.
TEST(NumberParsers, GiveZeroForMalformedOrOutOfRangeText) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    const char* text;
    int64_t value64;
    int32_t value32;
  } cases[] = {
      {"123", 123, 123},
      {"-42", -42, -42},
      {"+7", 7, 7},
      {"  7", 7, 7},
      {"7 ", 0, 0},
      {"12a", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"$", 0, 0},
      {"$FF", 255, 255},
      {"0x10", 16, 16},
      {"$FFFFFFFF", 4294967295, -1},
      {"$100000000", 4294967296, 0},
      {"$FFFFFFFFFFFFFFFF", -1, 0},
      {"$1FFFFFFFFFFFFFFFF", 0, 0},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483648, 0},
      {"-2147483648", -2147483648LL, std::numeric_limits<int32_t>::min()},
      {"9223372036854775807", kMax, 0},
      {"9223372036854775808", 0, 0},
      {"-9223372036854775808", kMin, 0},
      {"99999999999999999999999", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value64, Str_To_Int64_Def0(c.text)) << c.text;
    EXPECT_EQ(c.value32, Str_To_Int_Def0(c.text)) << c.text;
  }
}

// Only 0 to 9 pass, and the empty text counts as digits. The characters '/' and ':', just below
// and just above the digit range, are refused.
TEST(IsDigits, OnlyDecimalDigitsAndTheEmptyText) {
  EXPECT_TRUE(Is_Digits(""));
  EXPECT_TRUE(Is_Digits("0123456789"));
  for (const char* text : {"12a", "-1", " 1", "1.0", "/", ":"})
    EXPECT_FALSE(Is_Digits(text)) << text;
}

// Empty parts before, between or after delimiters are counted, while empty text has no parts.
// Token numbers start at 1, and both 0 and count+1 give empty text. An empty delimiter leaves the
// whole text as one part, and a delimiter of several characters is matched as a whole.
TEST(Tokens, PartsAreCountedAndPickedOneBased) {
  const struct {
    const char* text;
    const char* delim;
    int count;
    std::vector<std::string> parts;  // parts 1..count
  } cases[] = {
      {"a,b,,c", ",", 4, {"a", "b", "", "c"}},
      {"abc", ",", 1, {"abc"}},
      {"a,", ",", 2, {"a", ""}},
      {",a", ",", 2, {"", "a"}},
      {"", ",", 0, {}},
      {"x<>y<>z", "<>", 3, {"x", "y", "z"}},
      {"a,b", "", 1, {"a,b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.count, Token_Count(c.text, c.delim)) << c.text;
    for (int n = 1; n <= c.count; ++n) EXPECT_EQ(c.parts[n - 1], Token(n, c.text, c.delim));
    EXPECT_EQ("", Token(0, c.text, c.delim));
    EXPECT_EQ("", Token(c.count + 1, c.text, c.delim)) << c.text;
  }
}

// The text is split at '-' and spaces are trimmed. Each row expects -1, the starting value, for a
// part that is missing or not a number. Text without '-' sets only from, and a leading '-' acts as
// a separator, not a sign, so "-10" sets only to.
TEST(ParseRange, PresentPartsSetTheirEnds) {
  const struct {
    const char* text;
    int64_t from, to;
  } cases[] = {
      {"5-10", 5, 10}, {" 5 - 10 ", 5, 10}, {"-10", -1, 10},
      {"5-", 5, -1},   {"5", 5, -1},        {"", -1, -1},
      {"x-7", -1, 7},  {"3-y", 3, -1},      {"0-123456789012", 0, 123456789012},
  };
  for (const auto& c : cases) {
    int64_t from = -1;
    int64_t to = -1;
    Parse_Range(c.text, from, to);
    EXPECT_EQ(c.from, from) << c.text;
    EXPECT_EQ(c.to, to) << c.text;
  }
}

// pos is one-based. Between returns the text between the next pair of markers at or after pos and
// moves pos just past the closing marker, here from 1 to 11 and then to 22. When no complete
// section follows, as with an unclosed one or a pos beyond the text, it returns empty text and
// sets pos to 0.
TEST(Between, WalksThroughTaggedSections) {
  const std::string text = "<a>one</a> <a>two</a>";
  int pos = 1;
  EXPECT_EQ("one", Between(text, "<a>", "</a>", pos));
  EXPECT_EQ(11, pos);
  EXPECT_EQ("two", Between(text, "<a>", "</a>", pos));
  EXPECT_EQ(22, pos);
  EXPECT_EQ("", Between(text, "<a>", "</a>", pos));
  EXPECT_EQ(0, pos);

  pos = 1;
  EXPECT_EQ("", Between("<a>unclosed", "<a>", "</a>", pos));
  EXPECT_EQ(0, pos);
  pos = 100;
  EXPECT_EQ("", Between(text, "<a>", "</a>", pos));
  EXPECT_EQ(0, pos);
}

// Count_Of counts matches that do not overlap, so "aa" fits twice in "aaaaa", and an empty pattern
// counts zero. Count_Char starts at a one-based position: from 3 or 4 only the comma at 4 is left,
// and any start past the last comma gives 0.
TEST(Counting, SubstringsDoNotOverlapAndCharactersCountFromStart) {
  EXPECT_EQ(2, Count_Of("ab", "abxab"));
  EXPECT_EQ(2, Count_Of("aa", "aaaaa"));
  EXPECT_EQ(0, Count_Of("", "abc"));
  EXPECT_EQ(0, Count_Of("abcd", "abc"));
  EXPECT_EQ(2, Count_Char("a,b,c", ',', 1));
  EXPECT_EQ(1, Count_Char("a,b,c", ',', 3));
  EXPECT_EQ(1, Count_Char("a,b,c", ',', 4));
  EXPECT_EQ(0, Count_Char("a,b,c", ',', 5));
  EXPECT_EQ(0, Count_Char("a,b,c", ',', 50));
}

// The trim helpers strip spaces only, not tabs. Right_Str and Pad_Right count UTF-8 characters, so
// a two-byte ä is one character and padding it to 3 adds two spaces. Pad_Right never cuts a longer
// text, and Spaces gives empty text for a negative count.
TEST(Padding, CountsCharactersNotBytes) {
  EXPECT_EQ("ab  ", Trim_Left_Spaces("  ab  "));
  EXPECT_EQ("  ab", Trim_Right_Spaces("  ab  "));
  EXPECT_EQ("", Trim_Left_Spaces("   "));
  EXPECT_EQ("\tx", Trim_Left_Spaces("\tx"));
  EXPECT_EQ("cd", Right_Str("abcd", 2));
  EXPECT_EQ("abcd", Right_Str("abcd", 10));
  EXPECT_EQ("", Right_Str("abcd", 0));
  EXPECT_EQ(
      "\xC3\xA4"
      "b",
      Right_Str("a\xC3\xA4"
                "b",
                2));  // "äb"
  EXPECT_EQ("ab...", Pad_Right("ab", 5, '.'));
  EXPECT_EQ("abcdef", Pad_Right("abcdef", 3));
  EXPECT_EQ("\xC3\xA4  ", Pad_Right("\xC3\xA4", 3));
  EXPECT_EQ("   ", Spaces(3));
  EXPECT_EQ("", Spaces(-2));
}

// Each lone LF, lone CR and CRLF becomes one CRLF. LF followed by CR counts as two breaks, while
// CR followed by LF counts as one.
TEST(AdjustLineBreaks, EveryKindOfBreakBecomesCrLf) {
  EXPECT_EQ("a\r\nb\r\nc\r\nd", Adjust_Line_Breaks("a\nb\rc\r\nd"));
  EXPECT_EQ("\r\n\r\n", Adjust_Line_Breaks("\n\r"));
  EXPECT_EQ("\r\n\r\n", Adjust_Line_Breaks("\r\n\r\n"));
}

}  // namespace
}  // namespace quarvel
