/*
 * Checks the streaming XML reader on small files written into a temporary folder. GetTag returns
 * one tag per call with flag bits for its kind, and keeps a slash-separated path of the open
 * elements. GetValue, FirstTag and NextTag build on it and share its position, which only moves
 * forward. Further tests cover error messages for malformed or oversized input under configurable
 * limits, paths that are not regular files, and reading byte by byte.
 */
#include "foundation/xml_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::TTempFolder;

class XmlReaderTest : public ::testing::Test {
 protected:
  // Each call writes to a new numbered file, so several readers in one test never share a file.
  std::string File(const std::string& text) {
    const std::string name = fFolder / ("f" + std::to_string(fFiles++) + ".xml");
    testing::Write_File(name, std::vector<uint8_t>(text.begin(), text.end()));
    return name;
  }
  TTempFolder fFolder;
  int fFiles = 0;
};

// One GetTag result: the returned name, the attribute text and the flags, plus the path taken
// right after the call. All four are compared field by field.
struct TTagRead {
  std::string T;
  std::string Attr;
  int Flags;
  std::string Path;  // after the read
  bool operator==(const TTagRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTagRead& r) {
  return out << "{" << r.T << "|" << r.Attr << "|" << r.Flags << "|" << r.Path << "}";
}

// The read that lacks kWhole is also kept, so each expected list ends with the read that stopped.
std::vector<TTagRead> All_Tags(TXmlReader& reader) {
  std::vector<TTagRead> reads;
  for (;;) {
    TTagRead r;
    r.Flags = reader.GetTag(r.T, r.Attr);
    r.Path = reader.CurrentPath();
    reads.push_back(r);
    if (!(r.Flags & TXmlReader::kWhole)) return reads;
  }
}

// A complete start tag gives 3 and an end tag gives 5. A self-closing tag comes back as a start
// tag followed by an end tag of the same name. Attributes are returned with the spaces between
// them removed. Comments, processing instructions, DOCTYPE and CDATA leave the path unchanged, and
// a CDATA section's name keeps its content. A tag cut off by the end of the file lacks bit 1, as
// the 4 for a lone "</" shows.
TEST_F(XmlReaderTest, GetTagReadsEachKindOfTagAndKeepsThePath) {
  const struct {
    std::string text;
    std::vector<TTagRead> reads;
  } cases[] = {
      {"<a><b x=\"1\" y=\"2\">v</b></a>",
       {{"a", "", 3, "/a"},
        {"b", "x=\"1\"y=\"2\"", 3, "/a/b"},
        {"b", "", 5, "/a"},
        {"a", "", 5, ""},
        {"", "", 0, ""}}},
      {"<!-- note --><a/>",
       {{" note ", "", 49, ""}, {"a", "", 3, "/a"}, {"a", "", 5, ""}, {"", "", 0, ""}}},
      {"<?xml version=\"1.0\"?><r><e k=\"v\" /></r>",
       {{"xml", "version=\"1.0\"", 9, ""},
        {"r", "", 3, "/r"},
        {"e", "k=\"v\"", 3, "/r/e"},
        {"e", "", 5, "/r"},
        {"r", "", 5, ""},
        {"", "", 0, ""}}},
      {"<?pi?><!DOCTYPE r><![CDATA[<x>]]>",
       {{"pi", "", 9, ""}, {"DOCTYPE", "r", 17, ""}, {"[CDATA[<x>", "", 17, ""}, {"", "", 0, ""}}},
      // A comment holding "-->"-like text and ">" runs to its own end mark.
      {"<!-- a > b -- c -->", {{" a > b -- c ", "", 49, ""}, {"", "", 0, ""}}},
      // End of file inside a tag, a comment or right after "<": flags without 1.
      {"<a><b", {{"a", "", 3, "/a"}, {"b", "", 0, "/a"}}},
      {"<!-- open", {{" open", "", 16, ""}}},
      {"text <", {{"", "", 0, ""}}},
      {"</", {{"", "", 4, ""}}},
  };
  for (const auto& c : cases) {
    TXmlReader reader(File(c.text));
    EXPECT_EQ(All_Tags(reader), c.reads) << c.text;
  }
}

// Is_Tag_Start and Is_Tag_End compare the name and check the flags: 5 counts as an end, 3 as a
// start, and 2 without the whole bit is neither.
TEST_F(XmlReaderTest, EndTagsCloseWhateverIsOpenWithoutComparingNames) {
  TXmlReader reader(File("<a><b></x>"));
  std::string t, attr;
  reader.GetTag(t, attr);
  reader.GetTag(t, attr);
  EXPECT_EQ(reader.CurrentPath(), "/a/b");
  EXPECT_EQ(reader.GetTag(t, attr), 5);
  EXPECT_EQ(t, "x");
  EXPECT_EQ(reader.CurrentPath(), "/a");
  EXPECT_TRUE(TXmlReader::Is_Tag_End("x", t, 5));
  EXPECT_FALSE(TXmlReader::Is_Tag_Start("x", t, 5));
  EXPECT_TRUE(TXmlReader::Is_Tag_Start("a", "a", 3));
  EXPECT_FALSE(TXmlReader::Is_Tag_Start("a", "a", 2));
}

// Called right after a start tag, GetValue returns the raw text up to the matching end tag. Nested
// elements of any name, the same name included, stay inside that text. Text that looks like an end
// tag inside a comment, CDATA or processing instruction does not end it, and entities stay
// unresolved. Afterwards the path is the parent's, and the next GetTag reads the following
// sibling; a file that ends inside the element makes GetValue return false.
TEST_F(XmlReaderTest, GetValueReturnsTheRawContentWithNestedElements) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"<v>12AB</v>", "12AB"},
      {"<v></v>", ""},
      {"<v>a<b>c</b>d<e/>f</v>", "a<b>c</b>d<e/>f"},
      {"<v><v>1</v></v>", "<v>1</v>"},
      {"<v>x&amp;<!-- </v> --><![CDATA[</v>]]><?p </v>?>y</v>",
       "x&amp;<!-- </v> --><![CDATA[</v>]]><?p </v>?>y"},
      {"<v>ö€😀</v>", "ö€😀"},
  };
  for (const auto& c : cases) {
    TXmlReader reader(File("<r>" + c.text + "<next/></r>"));
    std::string t, attr, value;
    reader.GetTag(t, attr);
    reader.GetTag(t, attr);
    ASSERT_TRUE(reader.GetValue(value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(reader.CurrentPath(), "/r") << c.text;
    EXPECT_EQ(reader.GetTag(t, attr), 3);
    EXPECT_EQ(t, "next");
  }
  TXmlReader cut(File("<r><v>abc"));
  std::string t, attr, value;
  cut.GetTag(t, attr);
  cut.GetTag(t, attr);
  EXPECT_FALSE(cut.GetValue(value));
}

// FirstTag moves forward to the given path and returns its first child with the child's attributes
// and raw value. NextTag returns the next child of that path, and returns false once the path's
// element closes, leaving the reader at the parent.
TEST_F(XmlReaderTest, FirstTagAndNextTagWalkTheChildrenOfAnElement) {
  const std::string text = "<r><list><a>1</a><b><c>2</c></b></list><z>9</z></r>";
  {
    TXmlReader reader(File(text));
    std::string name, attr, value;
    ASSERT_TRUE(reader.FirstTag("/r/list", name, attr, value));
    EXPECT_EQ(name + "=" + value, "a=1");
    ASSERT_TRUE(reader.NextTag("/r/list", name, attr, value));
    EXPECT_EQ(name + "=" + value, "b=<c>2</c>");
    EXPECT_FALSE(reader.NextTag("/r/list", name, attr, value));
    EXPECT_EQ(reader.CurrentPath(), "/r");
    // The reader only moves forward: the rest of the document is still there.
    ASSERT_TRUE(reader.NextTag("/r", name, attr, value));
    EXPECT_EQ(name + "=" + value, "z=9");
  }
  {
    // Inside "list" already, NextTag gives every child.
    TXmlReader reader(File(text));
    std::string t, attr, value;
    reader.GetTag(t, attr);
    reader.GetTag(t, attr);
    std::vector<std::string> children;
    while (reader.NextTag("/r/list", t, attr, value)) children.push_back(t + "=" + value);
    EXPECT_EQ(children, (std::vector<std::string>{"a=1", "b=<c>2</c>"}));
  }
  {
    // An element without children, a path never reached, and a reader already standing there.
    TXmlReader reader(File("<r><e></e><f x=\"1\"/></r>"));
    std::string name, attr, value;
    // e has no children, so FirstTag fails there; the reader has still moved on inside r, where
    // NextTag finds f with its attribute and an empty value.
    EXPECT_FALSE(reader.FirstTag("/r/e", name, attr, value));
    ASSERT_TRUE(reader.NextTag("/r", name, attr, value));
    EXPECT_EQ(name + "|" + attr + "|" + value, "f|x=\"1\"|");
    // The reader is already past the start tag of r, so asking FirstTag for /r again returns
    // false.
    EXPECT_FALSE(reader.FirstTag("/r", name, attr, value));
    EXPECT_FALSE(reader.FirstTag("/nowhere", name, attr, value));
  }
  {
    // A name holding "/" is one element, not two.
    TXmlReader reader(File("<r/x><a>1</a><b>2</b></r/x>"));
    std::string name, attr, value;
    ASSERT_TRUE(reader.FirstTag("/r/x", name, attr, value));
    ASSERT_TRUE(reader.NextTag("/r/x", name, attr, value));
    EXPECT_EQ(name + "=" + value, "b=2");
    EXPECT_FALSE(reader.NextTag("/r/x", name, attr, value));
    EXPECT_EQ(reader.CurrentPath(), "");
  }
}

TEST_F(XmlReaderTest, HostileFilesGiveErrorsNamingTheirPlace) {
  const struct {
    std::string text;
    TXmlReaderLimits limits;
    std::string message;
  } cases[] = {
      {"<a>\n<b\xC3(>", {}, "at line 2, column 4: byte $28 is not UTF-8 here"},
      {"<a>\xFF</a>", {}, "at line 1, column 4: byte $FF is not UTF-8 here"},
      {"<a>\xE2\x82", {}, "the file ends inside a UTF-8 character"},
      {"<a></a>\n</b>", {}, "at line 2, column 4: end tag </b> with no element open"},
      {"<a><a><a><a>", {256, 256, 3}, "at line 1, column 12: elements nested more than 3 deep"},
      {"<aaaaaaaaaa>", {8, 256, 8}, "a tag longer than 8 bytes"},
      {"<!-- 0123456789 -->", {8, 256, 8}, "a comment longer than 8 bytes"},
      {"<v>0123456789</v>", {256, 8, 8}, "an element's content longer than 8 bytes"},
  };
  for (const auto& c : cases) {
    const std::string name = File(c.text);
    TXmlReader reader(name, c.limits);
    std::string t, attr, value;
    try {
      // GetValue is called for v so that the content-length limit can be reached.
      while (reader.GetTag(t, attr) & TXmlReader::kWhole)
        if (t == "v") reader.GetValue(value);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ENotifyException& e) {
      EXPECT_TRUE(e.Message().starts_with("XML error in " + name + " at line ")) << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

TEST_F(XmlReaderTest, RefusesWhatIsNoRegularFile) {
  const std::string fifo = fFolder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Refused at once rather than waiting for a writer.
  EXPECT_THROW(TXmlReader{fifo}, EFOpenError);
  // A folder and a missing path throw EFOpenError from the constructor, just as the FIFO does.
  EXPECT_THROW(TXmlReader{fFolder.Path()}, EFOpenError);
  EXPECT_THROW(TXmlReader{fFolder / "missing.xml"}, EFOpenError);
}

// Every byte of a 10000-byte file comes back in order, and GetByte keeps returning false after the
// end.
TEST_F(XmlReaderTest, GetByteHandsOutEveryByteAcrossBlocks) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
  TXmlReader reader(File(text));
  std::string read;
  uint8_t b = 0;
  while (reader.GetByte(b)) read += static_cast<char>(b);
  EXPECT_EQ(read, text);
  EXPECT_FALSE(reader.GetByte(b));
}

}  // namespace
}  // namespace quarvel
