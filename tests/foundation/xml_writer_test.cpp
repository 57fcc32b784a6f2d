/*
 * Checks the XML writer: one write action runs against a file in a temporary folder, and the
 * file's bytes are compared once the writer is gone. Covers the exact text of each operation, many
 * buffered writes kept in order, replacing an existing file, writing after Close, and the escaping
 * helpers.
 */
#include "foundation/xml_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "foundation/xml_escape.h"

namespace quarvel {
namespace {

using testing::TTempFolder;

// The file is read only after the inner scope ends, so the writer's destructor has already run
// when its output is compared.
std::string Written(const std::function<void(TXMLWriter&)>& write) {
  TTempFolder folder;
  {
    TXMLWriter writer(folder / "state.xml");
    write(writer);
  }
  const std::vector<uint8_t> bytes = testing::Read_File(folder / "state.xml");
  return std::string(bytes.begin(), bytes.end());
}

// Only the Esc variants and TagBegin's attribute values escape their text; TagLine writes its
// value as given. Lines end in CRLF. CommentBegin and CommentEnd together write a space on each
// side inside the marks, and an empty Write adds nothing.
TEST(TXMLWriter, EachOperationWritesExactlyItsText) {
  const struct {
    const char* name;
    std::function<void(TXMLWriter&)> write;
    std::string expected;
  } cases[] = {
      {"TagLine", [](TXMLWriter& w) { w.TagLine("count", "5", ""); }, "<count>5</count>\r\n"},
      {"TagLine attribs", [](TXMLWriter& w) { w.TagLine("n", "a<b", "x=\"1\""); },
       "<n x=\"1\">a<b</n>\r\n"},
      {"EscTagLine", [](TXMLWriter& w) { w.EscTagLine("n", "a<b", ""); }, "<n>a&lt;b</n>\r\n"},
      {"TagBegin attr",
       [](TXMLWriter& w) {
         w.TagBegin("t", {"v", "A&B", "w", "\"'<>"});
       },
       "<t v=\"A&amp;B\" w=\"&quot;&apos;&lt;&gt;\">"},
      {"TagBegin empty attr", [](TXMLWriter& w) { w.TagBegin("t", {}); }, "<t>"},
      {"TagBegin TagEnd", [](TXMLWriter& w) { w.TagBegin("t"), w.TagEnd("t"); }, "<t></t>"},
      {"TagSingle", [](TXMLWriter& w) { w.TagSingle("e"); }, "<e/>"},
      {"CDATA and comment",
       [](TXMLWriter& w) {
         w.CDataBegin(), w.Write("x"), w.CDataEnd(), w.CommentBegin(), w.CommentEnd();
       },
       "<![CDATA[x]]><!--  -->"},
      {"Write, lines, escaped",
       [](TXMLWriter& w) {
         w.Write(""), w.Write("é"), w.WriteLine("a"), w.EscWrite("&"), w.EscWriteLine("'");
       },
       "éa\r\n&amp;&apos;\r\n"},
      {"nothing", [](TXMLWriter&) {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

// All twenty thousand writes must reach the file in order, and none of the old file's x bytes may
// remain. A Write after Close throws EWriteError.
TEST(TXMLWriter, WritesThroughItsBufferInOrderAndReplacesAnExistingFile) {
  TTempFolder folder;
  testing::Write_File(folder / "state.xml", std::vector<uint8_t>(200000, 'x'));
  std::string expected;
  {
    TXMLWriter writer(folder / "state.xml");
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "<v>" + std::to_string(i) + "</v>";
      writer.Write(line);
      expected += line;
    }
    writer.Close();
    EXPECT_THROW(writer.Write("late"), EWriteError);
  }
  const std::vector<uint8_t> bytes = testing::Read_File(folder / "state.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// TagBegin with an attribute list of odd length throws EAssertionFailed, and a writer on a folder
// path throws EFCreateError.
TEST(TXMLWriter, RefusesAnOddAttributeListAndAFolder) {
  TTempFolder folder;
  TXMLWriter writer(folder / "state.xml");
  EXPECT_THROW(writer.TagBegin("t", {"only-a-name"}), EAssertionFailed);
  EXPECT_THROW(TXMLWriter(folder.Path()), EFCreateError);
}

// Xml_Escape replaces only the five special characters and leaves UTF-8 text alone. Xml_Unescape
// also turns decimal and hex character references into UTF-8, as &#x20AC; gives €.
TEST(XmlEscape, EscapesTheFiveAndResolvesThemBack) {
  EXPECT_EQ(Xml_Escape("plain é"), "plain é");
  EXPECT_EQ(Xml_Escape("\"&'<>"), "&quot;&amp;&apos;&lt;&gt;");
  EXPECT_EQ(Xml_Unescape("&quot;&amp;&apos;&lt;&gt;"), "\"&'<>");
  EXPECT_EQ(Xml_Unescape("&#13;&#x20AC;&#65;"), "\r€A");
  // Unknown or malformed references stay as they stand, as the document library leaves them.
  EXPECT_EQ(Xml_Unescape("&foo; & &#; &#xD800; &#1114112; &amp"),
            "&foo; & &#; &#xD800; &#1114112; &amp");
}

}  // namespace
}  // namespace quarvel
