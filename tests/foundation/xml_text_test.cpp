/*
 * Checks the string-based XML helpers, which search text for named elements without a reader:
 * finding a start tag, taking or cutting out an element's content, the text outside child
 * elements, a named tag's attributes, and the int64 array form. Also checks Make_Tags, which
 * writes name/value pairs from a mixed list and throws for kinds it cannot write.
 */
#include "foundation/xml_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/make_tags.h"

namespace quarvel {
namespace {

// pos is one-based: the search finds the first "<name" after position pos that is followed by a
// space or '>', and sets pos to its '<', or to 0 if there is none. In "a<x>" a search from 1 finds
// 2, but a search from 2 finds nothing.
TEST(XmlText, FindTagNeedsASpaceOrGreaterThanAfterTheName) {
  const struct {
    std::string text;
    std::string name;
    int from;
    int pos;
  } cases[] = {
      {"<xy>1</xy><x>2</x>", "x", 0, 11},
      {"<x a=\"1\">", "x", 0, 1},
      {"a<x>", "x", 1, 2},
      {"a<x>", "x", 2, 0},
      {"<x><x>", "x", 1, 4},
      {"<x", "x", 0, 0},
      {"<xy>", "x", 0, 0},
  };
  for (const auto& c : cases) {
    int pos = c.from;
    Find_Tag(c.text, c.name, pos);
    EXPECT_EQ(pos, c.pos) << c.text << " from " << c.from;
  }
}

// The result is the text between the first start tag and its matching end tag; each nested start
// tag of the same name skips one end tag. The default comes back when nothing matches or the
// content is empty.
TEST(XmlText, TagContentSkipsOneEndTagPerNestedElementOfTheSameName) {
  const struct {
    std::string text;
    std::string content;
  } cases[] = {
      {"<x><x>1</x></x>", "<x>1</x>"},
      {"<x></x>", "d"},
      {"<xy>1</xy>", "d"},
      {"<x>open", "d"},
      // "<x/>" is no start tag of x here, so its end tag is the one of the outer x.
      {"a<x k=\"v\">b<x>c</x><y/><x/></x>z</x>", "b<x>c</x><y/><x/>"},
      {"<x>1</x><x>2</x>", "1"},
      {"<x><x>1</x>", "d"},  // the nested one takes the only end tag
  };
  for (const auto& c : cases) EXPECT_EQ(Tag_Content(c.text, "x", "d"), c.content) << c.text;
}

// The content is returned as Tag_Content would return it, and the whole element is removed from
// the text. When no matching element is found, the result is empty and so is the text.
TEST(XmlText, ExtractTagDeletesTheElementOrEmptiesTheText) {
  const struct {
    std::string text;
    std::string content;
    std::string left;
  } cases[] = {
      {"a<x>1</x>b", "1", "ab"},
      {"a<x></x>b", "", "ab"},
      {"<x><x>1</x></x>tail", "<x>1</x>", "tail"},
      {"a<x>1b", "", ""},
      {"no element", "", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(Extract_Tag(text, "x"), c.content) << c.text;
    EXPECT_EQ(text, c.left) << c.text;
  }
}

// Each child element is dropped together with its content, nested elements of the same name
// included, and the rest is returned. An element or tag still open at the end makes the result
// empty.
TEST(XmlText, OwnTextIsTheTextOutsideTheChildElements) {
  const struct {
    std::string text;
    std::string own;
  } cases[] = {
      {"12AB<arr64count>3</arr64count>", "12AB"},
      {"a<b>1</b>c<d x=\"y\">2<b>3</b></d>e", "ace"},
      {"<b><b>1</b></b>z", "z"},
      {"plain", "plain"},
      {"a<b>1", ""},
      {"a<", ""},
      {"a<b", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Own_Text(c.text), c.own) << c.text;
}

// The named start tag is found, and names and values are filled from name="value" pairs after the
// stale entries are cleared. The return value is whether any pair was found. Spaces around '=' are
// accepted and entities are kept. A tag without its closing '>', or a tag of another name, gives
// nothing.
TEST(XmlText, TagAttributesParsesNamesAndValuesAsTheyStand) {
  const struct {
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> values;
  } cases[] = {
      {"<items encoding=\"HEX\" delim=\";\">1;2</items>", {"encoding", "delim"}, {"HEX", ";"}},
      // Apostrophes delimit nothing, so b takes c's value; the character after the name is not
      // checked, so "x" becomes a name.
      {"<items a = \"x y\" b='z' c=\"&amp;\">", {"a", "b"}, {"x y", "&amp;"}},
      {"<itemsx k=\"v\">", {"x"}, {"v"}},
      {"<items>", {}, {}},
      {"<items k=\"v\"", {}, {}},
      {"<other k=\"v\">", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names{"stale"}, values{"stale"};
    EXPECT_EQ(Tag_Attributes(c.text, "items", names, values), !c.names.empty()) << c.text;
    EXPECT_EQ(names, c.names) << c.text;
    EXPECT_EQ(values, c.values) << c.text;
  }
}

// The array is replaced each time, so the initial 42 is gone for empty text, NIL in either case,
// an empty element or another element. The array form is a length element followed by an items
// element whose encoding attribute picks STRING, HEX or BASE64. delim separates the STRING and HEX
// items, and spaces after it are accepted. HEX items are read as 64-bit bits, so sixteen F's give
// -1.
TEST(XmlText, TagInt64ArrayReadsTheArrayFormInEveryEncoding) {
  const struct {
    std::string text;
    std::vector<int64_t> values;
  } cases[] = {
      {"", {}},
      {"<a>NIL</a>", {}},
      {"<a>nil</a>", {}},
      {"<a></a>", {}},
      {"<b>1</b>", {}},
      {"<a><length>3</length><items encoding=\"STRING\" delim=\",\">-1, "
       "0,9223372036854775807</items></a>",
       {-1, 0, INT64_MAX}},
      {"<a><length>2</length><items encoding=\"HEX\" delim=\";\">FFFFFFFFFFFFFFFF;a</items></a>",
       {-1, 10}},
      {"<a><length encoding=\"HEX\">1</length><items encoding=\"BASE64\">AQAAAAAAAIA=</items></a>",
       {INT64_MIN + 1}},
  };
  for (const auto& c : cases) {
    std::vector<int64_t> arr{42};
    Tag_Int64_Array(c.text, "a", arr);
    EXPECT_EQ(arr, c.values) << c.text;
  }
}

// Names and values alternate, and the pairs are written as <name>value</name> joined by the
// separator. Values are not escaped. Booleans are written as False and True, 64-bit and unsigned
// values in full, and UTF-16 names or values as UTF-8. A name may carry attributes, and its end
// tag uses only the text before the first space.
TEST(MakeTags, WritesPairsWithTheSeparatorBetweenThem) {
  EXPECT_EQ(Make_Tags({"capacity", 8, "count", 2}, "\r\n"),
            "<capacity>8</capacity>\r\n<count>2</count>");
  EXPECT_EQ(Make_Tags({"items encoding=\"HEX\"", "1,2", "big", INT64_MIN, "u", 4294967295u, "f",
                       false, "t", true},
                      ""),
            "<items encoding=\"HEX\">1,2</items><big>-9223372036854775808</big>"
            "<u>4294967295</u><f>False</f><t>True</t>");
  EXPECT_EQ(
      Make_Tags({u"n\u00e4me", std::string("a<b"), "w", std::u16string(u"\u20ac\U0001F600")}, ","),
      "<näme>a<b</näme>,<w>€😀</w>");
  EXPECT_EQ(Make_Tags({}, ","), "");
}

// A name must be text, and a value must be text, an integer or a boolean. For anything else the
// message gives the entry's TVarRec kind number, as these rows show: 0 for an integer name, 2 for
// a char, 3 for a double value and 5 for a pointer. An odd count of entries throws
// EAssertionFailed.
TEST(MakeTags, RefusesKindsItCannotWrite) {
  const struct {
    std::string message;
    std::function<std::string()> call;
  } cases[] = {
      {"Make_Tags: invalid tag VType in TVarRec: 0",
       [] {
         return Make_Tags({1, 2}, "");
       }},
      {"Make_Tags: invalid tag VType in TVarRec: 2",
       [] {
         return Make_Tags({'c', 2}, "");
       }},
      {"Make_Tags: invalid value VType in TVarRec: 3",
       [] {
         return Make_Tags({"x", 1.5}, "");
       }},
      {"Make_Tags: invalid value VType in TVarRec: 5",
       [] {
         return Make_Tags({"x", static_cast<const void*>(nullptr)}, "");
       }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ENotifyException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_THROW(Make_Tags({"odd"}, ""), EAssertionFailed);
}

}  // namespace
}  // namespace quarvel
