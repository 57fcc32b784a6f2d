// Where the lists read their XML form from: an element of a document parsed by the document
// library (TXmlNodeSource), or the element's text held in memory (TXmlTextSource, taken apart
// with the text helpers). The fields, numbers and arrays are read once, over either source.
//
// Everything read is hostile input: a malformed number, a number out of range, a text that is
// not UTF-8 where a text is kept, an array whose data does not match its length raise
// ENotifyException "XML element <path>: <what>".
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

class TXmlListSource {
 public:
  virtual ~TXmlListSource();
  // The element's own text (its content without the child elements), entities resolved.
  virtual std::string Text() const = 0;
  // The first child element called Name, or none.
  virtual std::unique_ptr<TXmlListSource> Child(const std::string& Name) const = 0;
  virtual std::optional<std::string> Attribute(const std::string& Name) const = 0;
  // The element's path, for messages.
  virtual std::string Path() const = 0;
  // There is no element (a missing node, an empty text).
  virtual bool Missing() const = 0;
  // The element is missing or holds "NIL" (in any letter case), the form of a missing list.
  bool Is_Nil() const;
  // ENotifyException "XML element <path>: " + What.
  [[noreturn]] void Fail(const std::string& What) const;
};

class TXmlNodeSource : public TXmlListSource {
 public:
  // Node may be empty: a missing element.
  explicit TXmlNodeSource(pugi::xml_node Node) : fNode(Node) {}
  std::string Text() const override;
  std::unique_ptr<TXmlListSource> Child(const std::string& Name) const override;
  std::optional<std::string> Attribute(const std::string& Name) const override;
  std::string Path() const override;
  bool Missing() const override { return !fNode; }

 private:
  pugi::xml_node fNode;
};

class TXmlTextSource : public TXmlListSource {
 public:
  // Content: the element's content. Path names it in messages; Names and Values are the
  // attributes of its start tag.
  explicit TXmlTextSource(std::string_view Content, std::string Path = "",
                          std::vector<std::string> Names = {}, std::vector<std::string> Values = {})
      : fContent(Content),
        fPath(std::move(Path)),
        fNames(std::move(Names)),
        fValues(std::move(Values)) {}
  std::string Text() const override;
  std::unique_ptr<TXmlListSource> Child(const std::string& Name) const override;
  std::optional<std::string> Attribute(const std::string& Name) const override;
  std::string Path() const override { return fPath.empty() ? "(list text)" : fPath; }
  bool Missing() const override;

 private:
  std::string fContent;
  std::string fPath;
  std::vector<std::string> fNames;
  std::vector<std::string> fValues;
};

// The number in Text, white space around it ignored: decimal with an optional "-", or with Hex
// upper- or lower-case hexadecimal digits. Bits 32 takes -2^31 .. 2^32 - 1 in decimal and up to
// 8 hexadecimal digits (the bit pattern: "FFFFFFFF" is 4294967295); Bits 64 the signed 64-bit
// range in decimal and up to 16 hexadecimal digits (the two's complement bit pattern). False
// for anything else.
bool Parse_Xml_Integer(std::string_view Text, bool Hex, int Bits, int64_t& Value);

// The child called Name read as a signed 32-bit number (hexadecimal when it has the attribute
// encoding="HEX"); Default when it is missing.
int32_t Read_Int(const TXmlListSource& Node, const std::string& Name, int32_t Default);
// The child's text; Default when it is missing. It must be UTF-8.
std::string Read_String(const TXmlListSource& Node, const std::string& Name,
                        const std::string& Default);
// The child as a boolean: "True", "T", "Yes", "Y", "1" or "False", "F", "No", "N", "0" in any
// letter case; Default when it is missing.
bool Read_Bool(const TXmlListSource& Node, const std::string& Name, bool Default);
// An attribute of the child; Default when the child or the attribute is missing.
std::string Read_Attribute(const TXmlListSource& Node, const std::string& Name,
                           const std::string& AttrName, const std::string& Default);
// The 64-bit array form in the child called Name: "length", then an items element in any of
// the list encodings. Empty when the child is missing or "NIL".
std::vector<int64_t> Read_Int64_Array(const TXmlListSource& Node, const std::string& Name);

// The values of an items element (its "encoding" and "delim" attributes and its own text) in
// one of the text encodings ("STRING", "HEX"), each of Bits bits; parts are separated by the
// first character of the delimiter ("," when absent) and may have white space around them.
std::vector<int64_t> Read_Text_Items(const TXmlListSource& Items, bool Hex, int Bits);
// The bytes of an items element in a binary encoding ("BASE64", "CBASE64"); they must be
// exactly Size bytes. The length is checked against the text before anything is allocated.
std::vector<uint8_t> Read_Binary_Items(const TXmlListSource& Items, const std::string& Encoding,
                                       int64_t Size);

}  // namespace quarvel
