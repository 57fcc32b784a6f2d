/*
 * Reads the XML form of fields and lists through one interface over either a pugixml node or a raw
 * element text, so the readers below run unchanged on both. Each reader asks the source for a
 * child, takes its text or attributes and parses them strictly. Anything malformed goes to Fail on
 * that child, which raises with the child's path. Read_Int64_Array checks the declared length
 * first, then decodes the items and compares their count with it.
 */
#include "foundation/xml_list_source.h"

#include <charconv>
#include <cstring>

#include "foundation/binary_text.h"
#include "foundation/little_endian.h"
#include "foundation/notify.h"
#include "foundation/slot_list.h"
#include "foundation/text_parse.h"
#include "foundation/utf8_text.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_text.h"

namespace quarvel {

namespace {

// At most this much of a hostile text goes into a message.
constexpr int kExcerpt = 40;

std::string Quoted(std::string_view Text) {
  // Counting code points keeps the cut out of the middle of a multi-byte character. A 50-character
  // text keeps 40 characters and gets "..." before the closing quote.
  const size_t cut = Code_Point_Offset(Text, kExcerpt);
  return "\"" + std::string(Text.substr(0, cut)) + (cut < Text.size() ? "...\"" : "\"");
}

bool Is_Hex_Element(const TXmlListSource& Node) {
  const std::optional<std::string> encoding = Node.Attribute("encoding");
  return encoding && *encoding == "HEX";
}

}  // namespace

TXmlListSource::~TXmlListSource() = default;

bool TXmlListSource::Is_Nil() const {
  return Missing() || Upper_Case(Trim_White_Space(Text())) == "NIL";
}

void TXmlListSource::Fail(const std::string& What) const {
  Raise_Notify("XML element " + Path() + ": " + What);
}

std::string TXmlNodeSource::Text() const {
  std::string text;
  // Only text and CDATA children are joined, so the text of nested elements and comments is left
  // out.
  for (const pugi::xml_node& child : fNode.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

std::unique_ptr<TXmlListSource> TXmlNodeSource::Child(const std::string& Name) const {
  const pugi::xml_node child = fNode.child(Name.c_str());
  if (!child) return nullptr;
  return std::make_unique<TXmlNodeSource>(child);
}

std::optional<std::string> TXmlNodeSource::Attribute(const std::string& Name) const {
  const pugi::xml_attribute a = fNode.attribute(Name.c_str());
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::string TXmlNodeSource::Path() const {
  return fNode.path();
}

bool TXmlTextSource::Missing() const {
  return Trim_White_Space(fContent).empty();
}

std::string TXmlTextSource::Text() const {
  // Own_Text runs before unescaping, so an escaped "&lt;" in the content cannot be taken for
  // markup.
  return Xml_Unescape(Own_Text(fContent));
}

std::unique_ptr<TXmlListSource> TXmlTextSource::Child(const std::string& Name) const {
  int pos = 0;
  Find_Tag(fContent, Name, pos);
  // Find_Tag's position is treated as 1-based, with 0 meaning not found, hence the pos - 1 below.
  if (pos == 0) return nullptr;
  std::vector<std::string> names;
  std::vector<std::string> values;
  const std::string_view from_start =
      std::string_view(fContent).substr(static_cast<size_t>(pos - 1));
  Tag_Attributes(from_start, Name, names, values);
  for (std::string& value : values) value = Xml_Unescape(value);
  return std::make_unique<TXmlTextSource>(Tag_Content(from_start, Name, ""),
                                          fPath.empty() ? Name : fPath + "/" + Name,
                                          std::move(names), std::move(values));
}

std::optional<std::string> TXmlTextSource::Attribute(const std::string& Name) const {
  for (size_t i = 0; i < fNames.size(); ++i)
    if (fNames[i] == Name) return fValues[i];
  return std::nullopt;
}

bool Parse_Xml_Integer(std::string_view Text, bool Hex, int Bits, int64_t& Value) {
  while (!Text.empty() && std::strchr(" \t\r\n", Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && std::strchr(" \t\r\n", Text.back())) Text.remove_suffix(1);
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (Hex) {
    uint64_t bits = 0;
    // The hexadecimal limit counts digits, not value: Bits 32 allows 8 digits, so "000000001"
    // fails although it fits. Unsigned parsing refuses a "-".
    if (Text.empty() || Text.size() > static_cast<size_t>(Bits / 4)) return false;
    const auto [end, error] = std::from_chars(first, last, bits, 16);
    if (error != std::errc() || end != last) return false;
    Value = static_cast<int64_t>(bits);
    return true;
  }
  int64_t v = 0;
  // from_chars reports values beyond the signed 64-bit range as an error, and that is the only
  // range check for Bits 64.
  const auto [end, error] = std::from_chars(first, last, v, 10);
  if (error != std::errc() || end != last || Text.empty()) return false;
  if (Bits == 32 && (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))) return false;
  Value = v;
  return true;
}

int32_t Read_Int(const TXmlListSource& Node, const std::string& Name, int32_t Default) {
  const std::unique_ptr<TXmlListSource> child = Node.Child(Name);
  if (!child) return Default;
  const bool hex = Is_Hex_Element(*child);
  const std::string text = child->Text();
  int64_t v = 0;
  // Decimal numbers are signed; hexadecimal ones are the 32-bit pattern.
  if (!Parse_Xml_Integer(text, hex, 32, v) || (!hex && v > INT32_MAX))
    child->Fail(Quoted(text) +
                (hex ? " is no 32-bit hexadecimal number" : " is no 32-bit decimal number"));
  // The double cast maps the hexadecimal pattern FFFFFFFF (4294967295) to -1 and leaves decimal
  // values in range unchanged.
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::string Read_String(const TXmlListSource& Node, const std::string& Name,
                        const std::string& Default) {
  const std::unique_ptr<TXmlListSource> child = Node.Child(Name);
  if (!child) return Default;
  std::string text = child->Text();
  const size_t bad = Invalid_Utf8_Offset(text);
  if (bad != std::string::npos)
    child->Fail("the text is not UTF-8 at byte " + std::to_string(bad + 1));
  return text;
}

bool Read_Bool(const TXmlListSource& Node, const std::string& Name, bool Default) {
  const std::unique_ptr<TXmlListSource> child = Node.Child(Name);
  if (!child) return Default;
  const std::string text = child->Text();
  // The word is compared trimmed and upper-cased, while the message quotes the text as it was.
  const std::string word = Upper_Case(Trim_White_Space(text));
  for (const char* yes : {"TRUE", "T", "YES", "Y", "1"})
    if (word == yes) return true;
  for (const char* no : {"FALSE", "F", "NO", "N", "0"})
    if (word == no) return false;
  child->Fail(Quoted(text) + " is no boolean");
}

std::string Read_Attribute(const TXmlListSource& Node, const std::string& Name,
                           const std::string& AttrName, const std::string& Default) {
  const std::unique_ptr<TXmlListSource> child = Node.Child(Name);
  if (!child) return Default;
  // An attribute that is present but empty comes back empty, not as Default.
  return child->Attribute(AttrName).value_or(Default);
}

std::vector<int64_t> Read_Text_Items(const TXmlListSource& Items, bool Hex, int Bits) {
  const std::string delim = Items.Attribute("delim").value_or(",");
  // Only the first character of the delimiter counts, and an empty delim attribute falls back to
  // ",".
  const char separator = delim.empty() ? ',' : delim[0];
  const std::string text = Items.Text();
  std::vector<int64_t> values;
  // Text of white space only is an empty list. Without this check it would be one empty part that
  // fails to parse.
  if (Trim_White_Space(text).empty()) return values;
  size_t from = 0;
  for (;;) {
    // npos is clamped to the end, so the last part runs to the end of the text. "1, 2,3" gives 1,
    // 2, 3, while "1,,2" or a trailing "," fails on an empty part.
    const size_t to = std::min(text.find(separator, from), text.size());
    const std::string_view part = std::string_view(text).substr(from, to - from);
    int64_t v = 0;
    if (!Parse_Xml_Integer(part, Hex, Bits, v))
      Items.Fail("value " + std::to_string(values.size() + 1) + ", " + Quoted(part) + ", is no " +
                 std::to_string(Bits) + "-bit " + (Hex ? "hexadecimal" : "decimal") + " number");
    values.push_back(v);
    if (to == text.size()) break;
    from = to + 1;
  }
  return values;
}

std::vector<uint8_t> Read_Binary_Items(const TXmlListSource& Items, const std::string& Encoding,
                                       int64_t Size) {
  const std::string text = Items.Text();
  const int64_t stored = Binary_Text_Size(Encoding, text);
  if (stored < 0) Items.Fail("the data is not valid " + Encoding + " text");
  if (stored != Size)
    Items.Fail("the data holds " + std::to_string(stored) + " bytes where " + std::to_string(Size) +
               " are expected");
  // The sizes agree by now, so the buffer is only as large as the text can fill.
  std::vector<uint8_t> bytes(static_cast<size_t>(Size));
  // The decoded count is checked as well, and anything other than Size fails.
  if (Text_To_Binary(Encoding, text, bytes.data(), bytes.size()) != Size)
    Items.Fail("the data is not valid " + Encoding + " text");
  return bytes;
}

std::vector<int64_t> Read_Int64_Array(const TXmlListSource& Node, const std::string& Name) {
  const std::unique_ptr<TXmlListSource> child = Node.Child(Name);
  if (!child || child->Is_Nil()) return {};
  // A missing length element reads as 0.
  const int32_t length = Read_Int(*child, "length", 0);
  if (length < 0 || length > kMaxListSize)
    child->Fail("length " + std::to_string(length) + " is out of range");
  const std::unique_ptr<TXmlListSource> items = child->Child("items");
  if (!items) {
    // The items element may be left out only when length is 0.
    if (length != 0) child->Fail("the items element is missing");
    return {};
  }
  // A missing encoding attribute gives "" and so ends in the invalid-encoding failure. Encoding
  // names are case-sensitive.
  const std::string encoding = items->Attribute("encoding").value_or("");
  std::vector<int64_t> values;
  if (encoding == "STRING" || encoding == "HEX") {
    values = Read_Text_Items(*items, encoding == "HEX", 64);
  } else if (encoding == "BASE64" || encoding == "CBASE64") {
    const std::vector<uint8_t> bytes =
        Read_Binary_Items(*items, encoding, static_cast<int64_t>(length) * 8);
    values.resize(static_cast<size_t>(length));
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<int64_t>(Le64(bytes.data() + 8 * i));
  } else {
    items->Fail("invalid encoding " + Quoted(encoding));
  }
  // For the text encodings the number of parts can differ from length; for the binary ones the
  // resize already makes them match.
  if (values.size() != static_cast<size_t>(length))
    child->Fail("length " + std::to_string(length) + " but " + std::to_string(values.size()) +
                " values");
  return values;
}

}  // namespace quarvel
