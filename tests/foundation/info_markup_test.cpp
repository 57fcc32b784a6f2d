/*
 * Tests three text helpers. Strip_Markup removes tags and hidden sections. Info_To_Text turns
 * label:value lines into aligned plain text. Layout_Table places a flat, row-major list of cells
 * into columns, either as markup with pixel positions or as space-padded text. Layout_Table
 * measures through the registered TTextMeasure, so the fixture installs a TFakeMeasure for each
 * test and removes it afterwards.
 */
#include "foundation/info_markup.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

TEST(StripMarkup, BreaksBecomeLinesHiddenSectionsAndTagsGo) {
  // A section from <z> to a closing tag of the same case goes with all it holds, even a nested
  // section of the other case. Break tags of any case become CRLF. A '<' with no '>' after it
  // stays as text.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"x<z>hidden</z>y<b>z</b>", "xyz"},
      {"a<br>b<BR>c<Hr>d", "a\r\nb\r\nc\r\nd"},
      {"a<Z>hidden</Z>b", "ab"},
      {"a<z>1</z>b<z>2</z>c", "abc"},
      {"a<z>open", "aopen"},  // an opening tag alone is just a tag
      {"a<z>x</Z>b", "axb"},  // the closing tag must match the opening one's case
      {"<Z>a<z>b</z>c</Z>d", "d"},
      {"<ind x=\"100\">v<isep><tab>w</tab>", "vw"},
      {"1 < 2", "1 < 2"},
      {"a<b", "a<b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Strip_Markup(c.text)) << c.text;
}

TEST(InfoToText, AlignsValuesBehindTheWidestLabel) {
  // "Long label:" is 11 characters, so "A:" gets 9 spaces.
  const std::string text = Info_To_Text("A:1<br>Long label:2");
  EXPECT_EQ("A:         1\r\nLong label:2\r\n", text);
  // Both values start in column 12.
  const size_t second_line = text.find("\r\n") + 2;
  EXPECT_EQ(11u, text.find('1'));
  EXPECT_EQ(11u, text.find('2') - second_line);
}

TEST(InfoToText, HeadingsGroupsAndColumnLimits) {
  const std::string text =
      "<isep><b>Drive: sda</b><br>Type:disk<br><tab>Sub:1<br>Deep value:  x</tab><br>"
      "plain line<br>End:2";
  // "Deep value:" is the widest label at 11 characters. Each label pads to 11 after its own
  // indent, so nested values sit two columns further right. The bold heading and the line without
  // a colon pass through, and the spaces before "x" are dropped.
  EXPECT_EQ(
      "Drive: sda\r\n"
      "Type:      disk\r\n"
      "  Sub:       1\r\n"
      "  Deep value:x\r\n"
      "plain line\r\n"
      "End:       2\r\n",
      Info_To_Text(text));
  // A column limit cuts labels that do not fit.
  EXPECT_EQ(
      "Drive: sda\r\n"
      "Typ:disk\r\n"
      "  Sub:1\r\n"
      "  Dee:x\r\n"
      "plain line\r\n"
      "End:2\r\n",
      Info_To_Text(text, -1, 4));
  // A value column of 8 pads "Type:" to 8. The call above, with 4 as the last argument, cut longer
  // labels to three characters plus the colon and left "Sub:" and "End:" as they were.
  EXPECT_EQ("Type:   disk\r\n", Info_To_Text("Type:disk", 8, -1));
  // Nested groups add two spaces per level.
  EXPECT_EQ("  a:1\r\n    b:2\r\n  c:3\r\nd:4\r\n",
            Info_To_Text("<tab>a:1<br><tab>b:2</tab><br>c:3</tab><br>d:4"));
}

TEST(InfoToText, CountsColumnsInCharacters) {
  // The first label is 6 characters, since its two multibyte sequences count one column each, so
  // "Name:" gets one space.
  EXPECT_EQ(
      "Gr\xC3\xB6\xC3\x9F"
      "e:1\r\nName: 2\r\n",
      Info_To_Text("Gr\xC3\xB6\xC3\x9F"
                   "e:1<br>Name:2"));
}

// 10 pixels per character, 3 for an "i"; remembers the font it was asked about.
class TFakeMeasure : public TTextMeasure {
 public:
  // Registration lasts exactly as long as this object, so a fixture member covers one test.
  TFakeMeasure() { Set_Text_Measure(this); }
  ~TFakeMeasure() override { Set_Text_Measure(nullptr); }
  int Text_Width(const std::string& text, const std::string& font_name, int font_size) override {
    Font = font_name + "/" + std::to_string(font_size);
    int width = 0;
    for (const char c : text) width += c == 'i' ? 3 : c == ' ' ? SpaceWidth : 10;
    return width;
  }
  std::string Font;
  int SpaceWidth = 10;
};

class LayoutTable : public ::testing::Test {
 protected:
  TFakeMeasure measure;
};

TEST_F(LayoutTable, HtmlPlacesEachColumnBehindTheWidestCellsBeforeIt) {
  const std::vector<std::string> values = {"Type:", "disk", "<b>Sectors:</b>", "1,024"};
  // Column 0: "Sectors:" plus two gap spaces is 100 pixels; markup has no width.
  EXPECT_EQ("Type:<ind x=\"100\">disk<br><b>Sectors:</b><ind x=\"100\">1,024",
            Layout_Table(true, "Segoe UI", 10, values, 0, 2, 2));
  EXPECT_EQ("Segoe UI/10", measure.Font);
  EXPECT_EQ(
      "<ind x=\"5\">Type:<ind x=\"105\">disk<br><ind x=\"5\"><b>Sectors:</b><ind x=\"105\">1,024",
      Layout_Table(true, "Segoe UI", 10, values, 5, 2, 2));
}

TEST_F(LayoutTable, MoreColumnsStartAtTheSumOfTheWidthsBefore) {
  // With no gap, column 0 is as wide as "dddd" (40) and column 1 as "bb" (20), so column 2 starts
  // at 60. The short last row still emits the position of its missing second cell.
  const std::vector<std::string> values = {"a", "bb", "c", "dddd", "e", "f", "g"};
  EXPECT_EQ(
      "a<ind x=\"40\">bb<ind x=\"60\">c<br>dddd<ind x=\"40\">e<ind x=\"60\">f<br>g<ind x=\"40\">",
      Layout_Table(true, "F", 8, values, 0, 3, 0));
}

TEST_F(LayoutTable, PlainFormPadsToPixelEdges) {
  // "ii:" is 16 pixels and "abc: " 50: "ii:" needs four spaces to reach 50.
  EXPECT_EQ("ii:    1\r\nabc: 2", Layout_Table(false, "F", 8, {"ii:", "1", "abc:", "2"}, 0, 2, 1));
}

// "ii:" gets one space, which adds no width, and padding stops there. "abc:" already reaches the
// 40-pixel edge and gets none.
TEST_F(LayoutTable, PlainFormStopsPaddingWhenSpacesHaveNoWidth) {
  measure.SpaceWidth = 0;
  EXPECT_EQ("ii: 1\r\nabc:2", Layout_Table(false, "F", 8, {"ii:", "1", "abc:", "2"}, 0, 2, 1));
}

// Zero columns is a broken precondition, so it raises an assertion rather than an empty table.
TEST_F(LayoutTable, NoColumnsIsAnAssertion) {
  EXPECT_THROW(Layout_Table(true, "F", 8, {"a"}, 0, 0, 1), EAssertionFailed);
}

TEST(LayoutTableDefaultMeasure, PlainFormAlignsInCharacters) {
  // The default measure gives 7 per character at this font, and a two-byte sequence counts as one
  // character. In plain form "Long label:" plus one gap space makes 12 characters, so "A:" gets 10
  // spaces.
  EXPECT_EQ(21, Text_Width("abc", "Segoe UI", 10));
  EXPECT_EQ(14, Text_Width("\xC3\xA4\xC3\xB6", "Segoe UI", 10));
  EXPECT_EQ("A:          1\r\nLong label: 2",
            Layout_Table(false, "Segoe UI", 10, {"A:", "1", "Long label:", "2"}, 0, 2, 1));
}

TEST(AddTableRow, AppendsInOrder) {
  TDetailTable table;
  Add_Table_Row(table, {"Type:", "disk"});
  Add_Table_Row(table, {"a", "b", "c"});
  EXPECT_EQ((TDetailTable{"Type:", "disk", "a", "b", "c"}), table);
}

}  // namespace
}  // namespace quarvel
