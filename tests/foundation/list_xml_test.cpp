/*
 * Checks that TList2 and TList64 write their XML form and read it back unchanged, and that bad
 * input fails with messages naming the element. Each test loops over a table of cases. Read_Back
 * carries one ToXml string back to a list along a chosen TPath, so each form meets the text parser
 * and the document-node parser, and on the file routes also the writer and the pull reader.
 * Error_Of turns a thrown ENotifyException into its message so that failures compare as text. The
 * last test covers the Xml_Read helpers on their own.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <climits>
#include <string>
#include <vector>

#include "fixtures/list_contents.h"
#include "fixtures/test_files.h"
#include "foundation/binary_text.h"
#include "foundation/exceptions.h"
#include "foundation/list64.h"
#include "foundation/xml_element.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"

namespace quarvel {
namespace {

using testing::Slots;
using testing::Values;

using testing::TTempFolder;

// The ways a list's XML form comes back: from the text itself, from a parsed element, and from
// a file written by the writer, read by the document library or by the pull reader.
enum class TPath { Text, Node, FileNode, FileReader };
// All four routes; the round-trip count at the end of the TList2 test assumes exactly four.
constexpr TPath kPaths[] = {TPath::Text, TPath::Node, TPath::FileNode, TPath::FileReader};

template <class TList>
std::unique_ptr<TList> Read_Back(const std::string& xml, TPath path) {
  if (path == TPath::Text) return TList::CreateFromXmlText(xml);
  if (path == TPath::Node) {
    pugi::xml_document doc;
    // The string holds the list's fields, not an element of its own, so it is wrapped in a list
    // element whose node CreateFromXml then reads as the list.
    const std::string text = "<list>" + xml + "</list>";
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size()));
    return TList::CreateFromXml(doc.child("list"));
  }
  // Both file routes share one document: a declaration, a versioned state element and the list
  // inside it, written with the project's own writer.
  TTempFolder folder;
  const std::string file = folder / "state.xml";
  {
    // The writer lives only in this block, so it is destroyed before either reader opens the file.
    TXMLWriter writer(file);
    writer.WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    writer.TagBegin("state", {"version", "1"});
    writer.TagBegin("list");
    writer.Write(xml);
    writer.TagEnd("list");
    writer.TagEnd("state");
  }
  if (path == TPath::FileNode) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    return TList::CreateFromXml(doc.child("state").child("list"));
  }
  // FirstTag looks under /state and hands back the first child's name and its text in value; that
  // text must parse the same as what ToXml gave.
  TXmlReader reader(file);
  std::string name, attr, value;
  EXPECT_TRUE(reader.FirstTag("/state", name, attr, value));
  EXPECT_EQ(name, "list");
  return TList::CreateFromXmlText(value);
}

// Both AUTO forms are here so that the value sets land on both sides of their entry-count
// thresholds.
const char* const kEncodings[] = {"STRING", "HEX", "BASE64", "CBASE64", "AUTO", "AUTO HEX 3"};
// The second delimiter is two characters, a semicolon and a space, and the third is a lone space,
// so multi-character and blank delimiters are read back too.
const char* const kDelims[] = {",", "; ", " "};

// Half the entries are 4096 and the rest cycle from 100 to 106 by index. For n = 1000, entries 0
// to 499 are 4096 and entry 500 is 100 + 500 % 7 = 103. At 1000 entries the run is far above the
// AUTO threshold of 10.
std::vector<int64_t> Sector_Run(int n) {
  std::vector<int64_t> v;
  for (int i = 0; i < n; ++i) v.push_back(i < n / 2 ? 4096 : 100 + i % 7);
  return v;
}

TEST(ListXml, EveryTList2SurvivesARoundTripInEveryEncodingAndPath) {
  const std::vector<std::vector<int64_t>> value_sets = {
      {}, {0}, {INT32_MIN, -1, 0, 1, INT32_MAX, UINT32_MAX, 0xF0000000}, Sector_Run(1000)};
  int round_trips = 0;
  for (const auto& values : value_sets) {
    TList2 list;
    for (const int64_t v : values) list.Add(v);
    // Capacity is pushed 5 past the count, so a reader that took capacity from the count would
    // fail the check below.
    list.SetCapacity(list.Count() + 5);
    for (const char* encoding : kEncodings) {
      for (const char* delim : kDelims) {
        const std::string xml = list.ToXml(encoding, delim);
        for (const TPath path : kPaths) {
          const auto back = Read_Back<TList2>(xml, path);
          ASSERT_TRUE(back) << xml;
          // Slots compares the stored slots, not just the values, so for TList2 every form, the
          // text ones included, must give back the same slots.
          EXPECT_EQ(Slots(*back), Slots(list)) << encoding << " " << static_cast<int>(path);
          EXPECT_EQ(back->Capacity(), list.Capacity()) << xml;
          ++round_trips;
        }
      }
    }
  }
  // 4 value sets × 6 encodings × 3 delimiters × 4 paths = 288 round trips; this fails if any of
  // the tables above changes length.
  EXPECT_EQ(round_trips, 4 * 6 * 3 * 4);
}

TEST(ListXml, EveryTList64SurvivesARoundTripInEveryEncodingAndPath) {
  // The names hold markup characters, multi-byte UTF-8, CR LF and tab, and blanks only, so each
  // must come back byte for byte through escaping and through every route.
  const struct {
    std::vector<int64_t> values;
    std::string name;
    bool sorted;
  } cases[] = {
      {{}, "", false},
      {{7}, "plain", true},
      {{INT64_MIN, -1, 0, 0xEFFFFFFF, 0xF0000000, INT64_MAX}, "a<b>&\"'c", true},
      {{INT64_MAX, 5, INT64_MAX, -7}, "é € 😀 \r\n\ttab", false},
      {Sector_Run(1000), "  ", false},
  };
  for (const auto& c : cases) {
    TList64 list(c.name);
    list.Add(c.values);
    // Set directly, so each case chooses the flag; ToXml writes it and every route must return it.
    list.fSorted = c.sorted;
    for (const char* encoding : kEncodings) {
      for (const char* delim : kDelims) {
        const std::string xml = list.ToXml(encoding, delim);
        for (const TPath path : kPaths) {
          const auto back = Read_Back<TList64>(xml, path);
          ASSERT_TRUE(back) << xml;
          const std::string where = std::string(encoding) + " path " +
                                    std::to_string(static_cast<int>(path)) + ": " + xml;
          EXPECT_EQ(Values(*back), c.values) << where;
          EXPECT_EQ(back->Name, c.name) << where;
          EXPECT_EQ(back->fSorted, c.sorted) << where;
          EXPECT_EQ(back->Capacity(), list.Capacity()) << where;
          // The search matches BASE64 and CBASE64 alike, including AUTO output that settled on
          // either; STRING and HEX promise only equal values.
          if (xml.find("BASE64") != std::string::npos) {
            // The binary forms keep the slots and the side array as they were.
            EXPECT_EQ(Slots(*back), Slots(list)) << where;
            EXPECT_EQ(back->Arr64(), list.Arr64()) << where;
            EXPECT_EQ(back->Arr64Capacity(), list.Arr64Capacity()) << where;
          }
        }
      }
    }
  }
}

TEST(ListXml, WritesTheExactForm) {
  TList2 list2;
  list2.Add(1);
  list2.Add(-2);
  // The two-entry list reports capacity 4. Fields are joined by CR LF except before items, and HEX
  // writes -2 as its 32-bit two's complement FFFFFFFE.
  EXPECT_EQ(list2.ToXml("STRING", ","),
            "<capacity>4</capacity>\r\n<count>2</count>"
            "<items encoding=\"STRING\" delim=\",\">1,-2</items>");
  EXPECT_EQ(list2.ToXml("HEX", ";"),
            "<capacity>4</capacity>\r\n<count>2</count>"
            "<items encoding=\"HEX\" delim=\";\">1;FFFFFFFE</items>");
  // A null list writes as NIL, the same word the readers turn back into a null pointer.
  EXPECT_EQ(TList2::ToXml(nullptr, "STRING", ","), "NIL");

  TList64 list64("L<");
  list64.Add(int64_t{5});
  list64.Add(int64_t{-1});
  // The name is escaped and sorted is written as False. In BASE64 the side-array fields sit inside
  // items after the slot text, and here the side array holds one entry.
  EXPECT_EQ(list64.ToXml("BASE64", ","),
            "<capacity>4</capacity>\r\n<count>2</count>\r\n<name>L&lt;</name>\r\n"
            "<sorted>False</sorted><items encoding=\"BASE64\" delim=\",\">BQAAAAAAAPA="
            "<arr64capacity>4</arr64capacity>\r\n<arr64count>1</arr64count>\r\n"
            "<arr64><length>1</length><items encoding=\"BASE64\" delim=\",\">//////////8="
            "</items></arr64></items>");
  // HEX writes the values themselves, -1 as sixteen F digits, with no side-array fields.
  EXPECT_EQ(list64.ToXml("HEX", ","),
            "<capacity>4</capacity>\r\n<count>2</count>\r\n<name>L&lt;</name>\r\n"
            "<sorted>False</sorted><items encoding=\"HEX\" delim=\",\">5,FFFFFFFFFFFFFFFF</items>");
}

// AUTO takes STRING below 10 entries and CBASE64 from 10. With a word and a number after AUTO,
// that word is used below the number: HEX for 2 entries under 3, CBASE64 at 3, and BASE64 for 0
// entries under 1.
TEST(ListXml, AutoChoosesByTheNumberOfEntries) {
  const struct {
    const char* encoding;
    int count;
    const char* chosen;
  } cases[] = {
      {"AUTO", 9, "STRING"},        {"AUTO", 10, "CBASE64"},        {"AUTO HEX 3", 2, "HEX"},
      {"AUTO HEX 3", 3, "CBASE64"}, {"AUTO BASE64 1", 0, "BASE64"},
  };
  for (const auto& c : cases) {
    TList64 list;
    for (int i = 0; i < c.count; ++i) list.Add(int64_t{i});
    EXPECT_NE(list.ToXml(c.encoding, ",").find("encoding=\"" + std::string(c.chosen) + "\""),
              std::string::npos)
        << c.encoding << " " << c.count;
  }
}

// An ENotifyException becomes its message and a normal return becomes "no error"; any other
// exception escapes and fails the test.
std::string Error_Of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ENotifyException& e) {
    return e.Message();
  }
  return "no error";
}

TEST(ListXml, RefusesEncodingsAndDelimitersItCannotWrite) {
  TList2 list2;
  TList64 list64;
  // The byte 0xFF never occurs in UTF-8, so writing this name is refused.
  list64.Name = "bad \xFF";
  // Plain AUTO on an empty list is allowed, while AUTO followed by STRING or by AUTO is refused
  // like an unknown word.
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { list2.ToXml("ZIP", ","); }, "Invalid encoding in TList2.ToXml: ZIP"},
      {[&] { TList64().ToXml("AUTO", ","); }, "no error"},
      {[&] { TList64().ToXml("AUTO STRING", ","); },
       "Invalid encoding in TList64.ToXml: AUTO STRING"},
      {[&] { TList64().ToXml("AUTO AUTO 3", ","); },
       "Invalid encoding in TList64.ToXml: AUTO AUTO 3"},
      {[&] { list2.ToXml("STRING", ""); }, "Invalid delimiter in TList2.ToXml: \"\""},
      {[&] { list2.ToXml("HEX", "A"); }, "Invalid delimiter in TList2.ToXml: \"A\""},
      {[&] { list2.ToXml("STRING", "-"); }, "Invalid delimiter in TList2.ToXml: \"-\""},
      {[&] { list2.ToXml("STRING", "<"); }, "Invalid delimiter in TList2.ToXml: \"<\""},
      {[&] { list2.ToXml("STRING", ",;"); }, "Invalid delimiter in TList2.ToXml: \",;\""},
      {[&] { list64.ToXml("STRING", ","); }, "Invalid name in TList64.ToXml: not UTF-8 text"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error_Of(c.call), c.message);
}

TEST(ListXml, MissingFieldsTakeTheirDefaults) {
  for (const TPath path : {TPath::Text, TPath::Node}) {
    EXPECT_EQ(Read_Back<TList2>("NIL", path), nullptr);
    // Blanks around NIL are ignored.
    EXPECT_EQ(Read_Back<TList64>(" NIL ", path), nullptr);
    // No "sorted", no "delim", no "name", no "capacity".
    const auto list =
        Read_Back<TList64>("<count>3</count><items encoding=\"STRING\">1,2 ,\t3</items>", path);
    ASSERT_TRUE(list);
    EXPECT_EQ(Values(*list), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_FALSE(list->fSorted);
    EXPECT_EQ(list->Name, "");
    // Numbers marked HEX are read as hexadecimal.
    const auto hex = Read_Back<TList2>(
        "<capacity encoding=\"HEX\">10</capacity><count encoding=\"HEX\">A</count>"
        "<items encoding=\"CBASE64\">" +
            Binary_To_Text("CBASE64", std::string(40, '\0').data(), 40) + "</items>",
        path);
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->Count(), 10);
    EXPECT_EQ(hex->Capacity(), 16);
  }
  // A null node and empty text give null, just as NIL does.
  EXPECT_EQ(TList2::CreateFromXml(pugi::xml_node()), nullptr);
  EXPECT_EQ(TList64::CreateFromXmlText(""), nullptr);
}

// A TList64 in BASE64 whose fields the hostile cases below replace one at a time.
std::string Binary_List64(const std::string& slots, const std::string& arr64capacity,
                          const std::string& arr64count, const std::string& arr64) {
  // Count is fixed at 1, so the slot text must decode to one slot, and the side array after it
  // must back that slot.
  return "<count>1</count><items encoding=\"BASE64\">" + slots + "<arr64capacity>" + arr64capacity +
         "</arr64capacity><arr64count>" + arr64count + "</arr64count><arr64>" + arr64 +
         "</arr64></items>";
}

TEST(ListXml, HostileFormsGiveClearErrorsNamingTheElement) {
  const std::string handle0 = "AAAA8A==";  // one slot: handle of side-array entry 0
  // A well-formed one-entry side array; the contrast read at the end shows that it yields -1.
  const std::string minus1 = "<length>1</length><items encoding=\"BASE64\">//////////8=</items>";
  // The text route names the element by its tag, or "(list text)" for the whole list, and the node
  // route gives the full path from /list, the wrapper Read_Back adds. Limits in the rows:
  // 2147483648 is INT32_MAX + 1, and hex 100000000 is 2^32, one past 32 bits. Capacity may exceed
  // count by at most 1048576, and arr64count may not exceed arr64capacity. A length of 2 needs 2 ×
  // 8 = 16 bytes against the 8 given.
  const struct {
    bool list64;
    std::string xml;
    std::string text_message;  // through the text helpers
    std::string node_message;  // through the document library
  } cases[] = {
      {false, "<count>1</count><items encoding=\"ZIP\">1</items>",
       "Invalid encoding in TList2.CreateFromXmlText: ZIP (XML element items)",
       "Invalid encoding in TList2.CreateFromXml: ZIP (XML element /list/items)"},
      {true, "<count>1</count>",
       "Invalid encoding in TList64.CreateFromXmlText:  (XML element (list text))",
       "Invalid encoding in TList64.CreateFromXml:  (XML element /list)"},
      {false, "<count>-1</count><items encoding=\"STRING\"></items>",
       "XML element (list text): count -1 is out of range",
       "XML element /list: count -1 is out of range"},
      {false, "<count>12x</count><items encoding=\"STRING\"></items>",
       "XML element count: \"12x\" is no 32-bit decimal number",
       "XML element /list/count: \"12x\" is no 32-bit decimal number"},
      {false, "<count>2147483648</count><items encoding=\"STRING\"></items>",
       "XML element count: \"2147483648\" is no 32-bit decimal number",
       "XML element /list/count: \"2147483648\" is no 32-bit decimal number"},
      {false, "<count encoding=\"HEX\">100000000</count><items encoding=\"STRING\"></items>",
       "XML element count: \"100000000\" is no 32-bit hexadecimal number",
       "XML element /list/count: \"100000000\" is no 32-bit hexadecimal number"},
      {false, "<items encoding=\"STRING\">1,4294967296</items>",
       "XML element items: value 2, \"4294967296\", is no 32-bit decimal number",
       "XML element /list/items: value 2, \"4294967296\", is no 32-bit decimal number"},
      {false, "<items encoding=\"HEX\">1,,2</items>",
       "XML element items: value 2, \"\", is no 32-bit hexadecimal number",
       "XML element /list/items: value 2, \"\", is no 32-bit hexadecimal number"},
      {true, "<items encoding=\"STRING\">9223372036854775808</items>",
       "XML element items: value 1, \"9223372036854775808\", is no 64-bit decimal number",
       "XML element /list/items: value 1, \"9223372036854775808\", is no 64-bit decimal number"},
      {true, "<count>3</count><items encoding=\"STRING\">1,2</items>",
       "XML element items: count 3 but 2 values", "XML element /list/items: count 3 but 2 values"},
      // A count that would allocate 400 MB against 3 bytes of data: refused before allocating.
      {false, "<count>100000000</count><items encoding=\"BASE64\">AAAA</items>",
       "XML element items: the data holds 3 bytes where 400000000 are expected",
       "XML element /list/items: the data holds 3 bytes where 400000000 are expected"},
      // Four bytes of code claiming 2 GiB.
      {false, "<count>1</count><items encoding=\"CBASE64\">AAAAgA==</items>",
       "XML element items: the data is not valid CBASE64 text",
       "XML element /list/items: the data is not valid CBASE64 text"},
      {false, "<count>1</count><items encoding=\"BASE64\">AA*A</items>",
       "XML element items: the data is not valid BASE64 text",
       "XML element /list/items: the data is not valid BASE64 text"},
      {false, "<capacity>2000000000</capacity><items encoding=\"STRING\">1</items>",
       "XML element (list text): capacity 2000000000 exceeds the count 1 by more than 1048576",
       "XML element /list: capacity 2000000000 exceeds the count 1 by more than 1048576"},
      {true, "<name>\xC3(</name><items encoding=\"STRING\"></items>",
       "XML element name: the text is not UTF-8 at byte 1",
       "XML element /list/name: the text is not UTF-8 at byte 1"},
      {true, "<sorted>maybe</sorted><items encoding=\"STRING\"></items>",
       "XML element sorted: \"maybe\" is no boolean",
       "XML element /list/sorted: \"maybe\" is no boolean"},
      {true, Binary_List64(handle0, "4", "0", "NIL"),
       "XML element items: slot 0 refers to side-array entry 0 of 0",
       "XML element /list/items: slot 0 refers to side-array entry 0 of 0"},
      {true, Binary_List64(handle0, "1", "2", minus1),
       "XML element items: arr64count 2 and arr64capacity 1 are out of range",
       "XML element /list/items: arr64count 2 and arr64capacity 1 are out of range"},
      {true, Binary_List64(handle0, "4", "2", minus1),
       "XML element items: arr64count 2 but arr64 holds 1 values",
       "XML element /list/items: arr64count 2 but arr64 holds 1 values"},
      {true,
       Binary_List64(handle0, "4", "1",
                     "<length>2</length><items encoding=\"BASE64\">//////////8=</items>"),
       "XML element items/arr64/items: the data holds 8 bytes where 16 are expected",
       "XML element /list/items/arr64/items: the data holds 8 bytes where 16 are expected"},
      {true,
       Binary_List64(handle0, "4", "1", "<length>1</length><items encoding=\"RAW\">x</items>"),
       "XML element items/arr64/items: invalid encoding \"RAW\"",
       "XML element /list/items/arr64/items: invalid encoding \"RAW\""},
  };
  for (const auto& c : cases) {
    // Both in-memory routes, each checked against its own expected message.
    for (const TPath path : {TPath::Text, TPath::Node}) {
      const std::string message = Error_Of([&] {
        if (c.list64)
          Read_Back<TList64>(c.xml, path);
        else
          Read_Back<TList2>(c.xml, path);
      });
      EXPECT_EQ(message, path == TPath::Text ? c.text_message : c.node_message) << c.xml;
    }
  }
  // The same side array read correctly, for contrast.
  const auto good = TList64::CreateFromXmlText(Binary_List64(handle0, "4", "1", minus1));
  ASSERT_TRUE(good);
  EXPECT_EQ(Values(*good), std::vector<int64_t>{-1});
}

// Each helper falls back to its default when the child, or the node itself, is missing.
TEST(XmlElement, HelpersReadChildrenWithDefaults) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<n><s>t&amp;x</s><i>-5</i><h encoding=\"HEX\">FFFFFFFF</h><b>yes</b><f>F</f>"
      "<a k=\"v\"/><arr>nil</arr><arr2><length>2</length><items encoding=\"STRING\">"
      "3,-4</items></arr2></n>"));
  const pugi::xml_node n = doc.child("n");
  EXPECT_EQ(Xml_Read_String(n, "s", "d"), "t&x");
  EXPECT_EQ(Xml_Read_String(n, "none", "d"), "d");
  EXPECT_EQ(Xml_Read_String(pugi::xml_node(), "s", "d"), "d");
  EXPECT_EQ(Xml_Read_Int(n, "i", 7), -5);
  // The HEX attribute makes FFFFFFFF a 32-bit value, read back as -1.
  EXPECT_EQ(Xml_Read_Int(n, "h", 7), -1);
  EXPECT_EQ(Xml_Read_Int(n, "none", 7), 7);
  // "yes" and "F" are both accepted as booleans.
  EXPECT_TRUE(Xml_Read_Bool(n, "b", false));
  EXPECT_FALSE(Xml_Read_Bool(n, "f", true));
  EXPECT_TRUE(Xml_Read_Bool(n, "none", true));
  EXPECT_EQ(Xml_Read_Attribute(n, "a", "k", "d"), "v");
  EXPECT_EQ(Xml_Read_Attribute(n, "a", "other", "d"), "d");
  EXPECT_EQ(Xml_Node(n, "a").name(), std::string("a"));
  EXPECT_FALSE(Xml_Node(n, "none"));
  std::vector<int64_t> arr{1};
  // "nil" clears the vector, which held 1 before; arr2 then replaces its contents with the parsed
  // values.
  Xml_Read_Int64_Array(n, "arr", arr);
  EXPECT_TRUE(arr.empty());
  Xml_Read_Int64_Array(n, "arr2", arr);
  EXPECT_EQ(arr, (std::vector<int64_t>{3, -4}));
  // The entity is decoded in the message, and the element is named by its full path.
  EXPECT_EQ(Error_Of([&] { Xml_Read_Int(n, "s", 0); }),
            "XML element /n/s: \"t&x\" is no 32-bit decimal number");
}

}  // namespace
}  // namespace quarvel
