/*
 * Tests TNewStringParser, which splits Text on a delimiter kept in static state and addresses
 * tokens by a 1-based character Index. It also tests TNewLineParser, which first rewrites every
 * line break to CR LF. A parser installs its delimiter on construction and puts the previous one
 * back on destruction, which the nested scopes here check.
 */
#include "foundation/string_parser.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(NewStringParser, TokenAroundIndexAndStepping) {
  TNewStringParser parser(";", "ab;cd;;e");  // positions: a1 b2 ;3 c4 d5 ;6 ;7 e8
  EXPECT_EQ(4, parser.TokenCount());
  // GetToken returns the token that contains Index. It returns an empty string when Index stands
  // on a delimiter or lies outside 1..8, as with 0 and 9.
  const struct {
    int index;
    const char* token;
  } cases[] = {{1, "ab"}, {2, "ab"}, {3, ""},  {4, "cd"}, {5, "cd"},
               {6, ""},   {7, ""},   {8, "e"}, {0, ""},   {9, ""}};
  for (const auto& c : cases) {
    parser.Index = c.index;
    EXPECT_EQ(c.token, parser.GetToken()) << c.index;
  }

  parser.Index = 1;
  // NextToken moves Index to the start of the next token: from 1 to 4, then to 7, where the empty
  // token between the two semicolons stands, then to 8.
  std::vector<int> stops;
  while (parser.NextToken()) stops.push_back(parser.Index);
  EXPECT_EQ((std::vector<int>{4, 7, 8}), stops);
  EXPECT_EQ(8, parser.Index);  // unchanged by the failed step
  EXPECT_EQ("e", parser.GetToken());
}

TEST(NewStringParser, InstallsItsDelimiterAndRestoresThePreviousOne) {
  const std::string before = TNewStringParser::GetDelimiter();
  {
    TNewStringParser outer(";", "a;b");
    EXPECT_EQ(";", TNewStringParser::GetDelimiter());
    {
      TNewStringParser inner("|", "x|y|z");
      EXPECT_EQ("|", TNewStringParser::GetDelimiter());
      EXPECT_EQ(3, inner.TokenCount());
      EXPECT_EQ(";", inner.OldDelimiter);
    }
    EXPECT_EQ(";", TNewStringParser::GetDelimiter());
    EXPECT_EQ(2, outer.TokenCount());
  }
  EXPECT_EQ(before, TNewStringParser::GetDelimiter());
}

TEST(NewLineParser, ReadsLinesWhateverTheirBreaks) {
  TNewLineParser parser("one\ntwo\r\nthree\rfour");
  EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour", parser.Text);
  EXPECT_EQ(4, parser.TokenCount());
  std::vector<std::string> lines{parser.GetToken()};
  while (parser.NextToken()) lines.push_back(parser.GetToken());
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}), lines);
  // Both characters of a CR LF count as standing on the delimiter.
  parser.Index = 4;
  EXPECT_EQ("", parser.GetToken());
  parser.Index = 5;
  EXPECT_EQ("", parser.GetToken());
  parser.Index = 6;
  EXPECT_EQ("two", parser.GetToken());
}

}  // namespace
}  // namespace quarvel
