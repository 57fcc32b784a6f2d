// The XML text form of TList2 and TList64.
#include <pugixml.hpp>

#include <climits>

#include "foundation/binary_text.h"
#include "foundation/list64.h"
#include "foundation/list_encoding.h"
#include "foundation/little_endian.h"
#include "foundation/make_tags.h"
#include "foundation/notify.h"
#include "foundation/utf8_text.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_list_source.h"

namespace quarvel {

namespace {

constexpr char kCrLf[] = "\r\n";
// A capacity read back may exceed the count by this many slots (4 MiB); more would let a few
// bytes of text claim any amount of memory.
constexpr int32_t kMaxSpareCapacity = 1 << 20;

// What the fields before the data say.
struct TXmlListHead {
  // This stays 0 when the element is absent; Has_Count tells that case apart from an explicit 0.
  int32_t Count = 0;
  bool Has_Count = false;
  // This is null when there is no items element; the Encoding check in Read_Head then fails, so
  // later readers can dereference it.
  std::unique_ptr<TXmlListSource> Items;
  std::string Encoding;
};

TXmlListHead Read_Head(const TXmlListSource& Node, const std::string& Caller) {
  TXmlListHead head;
  head.Has_Count = Node.Child("count") != nullptr;
  head.Count = Read_Int(Node, "count", 0);
  if (head.Count < 0 || head.Count > kMaxListSize)
    Node.Fail("count " + std::to_string(head.Count) + " is out of range");
  head.Items = Node.Child("items");
  // A missing items element or a missing encoding attribute leaves Encoding empty, and that is
  // rejected just below.
  if (head.Items) head.Encoding = head.Items->Attribute("encoding").value_or("");
  if (!Is_Text_Encoding(head.Encoding) && !Is_Binary_Encoding(head.Encoding))
    Raise_Notify("Invalid encoding in " + Caller + ": " + head.Encoding + " (XML element " +
                 (head.Items ? head.Items->Path() : Node.Path()) + ")");
  return head;
}

std::vector<int64_t> Read_Head_Values(const TXmlListHead& Head, int Bits) {
  // Bits is 32 for TList2 and 64 for TList64, the width the text values are read at.
  std::vector<int64_t> values = Read_Text_Items(*Head.Items, Head.Encoding == "HEX", Bits);
  // The count is checked only when the element was present, so a text list may leave it out.
  if (Head.Has_Count && values.size() != static_cast<size_t>(Head.Count))
    Head.Items->Fail("count " + std::to_string(Head.Count) + " but " +
                     std::to_string(values.size()) + " values");
  return values;
}

std::vector<uint32_t> Read_Head_Slots(const TXmlListHead& Head) {
  const std::vector<uint8_t> bytes =
      Read_Binary_Items(*Head.Items, Head.Encoding, static_cast<int64_t>(Head.Count) * 4);
  std::vector<uint32_t> slots(static_cast<size_t>(Head.Count));
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = Le32(bytes.data() + 4 * i);
  return slots;
}

std::string Slots_Text(std::string_view Encoding, const uint32_t* Slots, int Count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(Count) * 4);
  // The slots are laid out the way Read_Head_Slots reads them: 4 little-endian bytes each.
  for (int i = 0; i < Count; ++i) Put_Le32(bytes.data() + 4 * i, Slots[i]);
  return Binary_To_Text(Encoding, bytes.data(), bytes.size());
}

// The name as element text that reads back unchanged through the document library as well as
// through the text helpers: markup escaped, a carriage return as a character reference (the
// library would turn it into a line feed), and a name of nothing but white space led by a
// reference (the library drops blank texts).
std::string Name_Text(const std::string& Name) {
  // The name is rejected rather than written, because invalid UTF-8 and NUL cannot appear in XML
  // text.
  if (Invalid_Utf8_Offset(Name) != std::string::npos || Name.find('\0') != std::string::npos)
    Raise_Notify("Invalid name in TList64.ToXml: not UTF-8 text");
  std::string text;
  const bool blank = !Name.empty() && Name.find_first_not_of(" \t\r\n") == std::string::npos;
  for (size_t i = 0; i < Name.size(); ++i) {
    // For example, "  " becomes "&#32; " and "\r" becomes "&#13;", while in " a\r" only the
    // carriage return becomes a reference.
    if (Name[i] == '\r' || (blank && i == 0))
      text += "&#" + std::to_string(static_cast<int>(Name[i])) + ";";
    else
      text += Xml_Escape(std::string_view(Name).substr(i, 1));
  }
  return text;
}

}  // namespace

std::string TList2::ToXml(std::string_view Encoding, std::string_view Delim) const {
  const std::string encoding = Resolve_List_Encoding(Encoding, Count(), "TList2.ToXml");
  Check_List_Delim(Delim, "TList2.ToXml");
  std::string data;
  // The text encodings write the slot values; the binary ones write the raw slots.
  if (encoding == "STRING")
    data = AllNativeIntAsString(Delim);
  else if (encoding == "HEX")
    data = AllNativeIntAsHex(Delim);
  else
    data = Slots_Text(encoding, Slots(), Count());
  return Make_Tags({"capacity", Capacity(), "count", Count()}, kCrLf) +
         Make_Tags({Items_Tag(encoding, Delim), data}, "");
}

std::string TList2::ToXml(const TList2* List, std::string_view Encoding, std::string_view Delim) {
  return List ? List->ToXml(Encoding, Delim) : "NIL";
}

void TList2::Read_Xml_Capacity(const TXmlListSource& Node) {
  const int32_t capacity = Read_Int(Node, "capacity", 0);
  // An absent capacity reads 0 and, like any capacity up to Count, leaves the list as it is; this
  // is why the slots are adopted before this call.
  if (capacity <= Count()) return;
  // For example, with a count of 10 a capacity of 1,048,586 is accepted and 1,048,587 fails.
  if (capacity - Count() > kMaxSpareCapacity)
    Node.Fail("capacity " + std::to_string(capacity) + " exceeds the count " +
              std::to_string(Count()) + " by more than " + std::to_string(kMaxSpareCapacity));
  SetCapacity(capacity);
}

std::unique_ptr<TList2> TList2::Read_Xml(const TXmlListSource& Node, const std::string& Caller) {
  // A nil node stands for no list and yields nullptr, the reverse of the "NIL" that the static
  // ToXml writes.
  if (Node.Is_Nil()) return nullptr;
  const TXmlListHead head = Read_Head(Node, Caller);
  auto list = std::make_unique<TList2>();
  if (Is_Text_Encoding(head.Encoding)) {
    const std::vector<int64_t> values = Read_Head_Values(head, 32);
    // Each value read at 32 bits becomes a slot as it is.
    list->Adopt_Slots(std::vector<uint32_t>(values.begin(), values.end()));
  } else {
    list->Adopt_Slots(Read_Head_Slots(head));
  }
  list->Read_Xml_Capacity(Node);
  return list;
}

std::unique_ptr<TList2> TList2::CreateFromXml(const pugi::xml_node& Node) {
  return Read_Xml(TXmlNodeSource(Node), "TList2.CreateFromXml");
}

std::unique_ptr<TList2> TList2::CreateFromXmlText(std::string_view XmlText) {
  return Read_Xml(TXmlTextSource(XmlText), "TList2.CreateFromXmlText");
}

std::string TList64::ToXml(std::string_view Encoding, std::string_view Delim) const {
  const std::string encoding = Resolve_List_Encoding(Encoding, Count(), "TList64.ToXml");
  Check_List_Delim(Delim, "TList64.ToXml");
  std::string data;
  if (encoding == "STRING") {
    // INT_MAX lets every value through, so the text never ends in "...".
    data = AllInt64AsString(Delim, INT_MAX);
  } else if (encoding == "HEX") {
    data = AllInt64AsHex(Delim);
  } else {
    // The binary form stores raw slots, so the side array that their handles point into is written
    // inside the items element as well.
    data = Slots_Text(encoding, Slots(), Count()) +
           Make_Tags({"arr64capacity", Arr64Capacity(), "arr64count", Arr64Count(), "arr64",
                      Int64_Array_To_Xml(Arr64(), encoding, Delim)},
                     kCrLf);
  }
  return Make_Tags(
             {"capacity", Capacity(), "count", Count(), "name", Name_Text(Name), "sorted", fSorted},
             kCrLf) +
         Make_Tags({Items_Tag(encoding, Delim), data}, "");
}

std::unique_ptr<TList64> TList64::Read_Xml(const TXmlListSource& Node, const std::string& Caller) {
  if (Node.Is_Nil()) return nullptr;
  const TXmlListHead head = Read_Head(Node, Caller);
  auto list = std::make_unique<TList64>(Read_String(Node, "name", ""));
  if (Is_Text_Encoding(head.Encoding)) {
    const std::vector<int64_t> values = Read_Head_Values(head, 64);
    // Text values are added one by one, which rebuilds the slots and the side array from the
    // values themselves.
    list->Add(values);
  } else {
    std::vector<uint32_t> slots = Read_Head_Slots(head);
    const TXmlListSource& items = *head.Items;
    const int32_t capacity = Read_Int(items, "arr64capacity", 0);
    const int32_t count = Read_Int(items, "arr64count", 0);
    // The counts are range-checked before Read_Int64_Array, so its size can be compared against a
    // valid count.
    if (capacity < 0 || capacity > kMaxArr64 || count < 0 || count > capacity)
      items.Fail("arr64count " + std::to_string(count) + " and arr64capacity " +
                 std::to_string(capacity) + " are out of range");
    std::vector<int64_t> entries = Read_Int64_Array(items, "arr64");
    if (entries.size() != static_cast<size_t>(count))
      items.Fail("arr64count " + std::to_string(count) + " but arr64 holds " +
                 std::to_string(entries.size()) + " values");
    // Every handle must address one of the count entries before the slots are adopted, so GetInt64
    // and Sort_By_Int64 never meet a stray handle later.
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] >= kFirstHandle && slots[i] - kFirstHandle >= static_cast<uint32_t>(count))
        items.Fail("slot " + std::to_string(i) + " refers to side-array entry " +
                   std::to_string(slots[i] - kFirstHandle) + " of " + std::to_string(count));
    }
    list->Adopt_Slots(std::move(slots));
    list->Set_Arr64(std::move(entries), capacity);
  }
  list->Read_Xml_Capacity(Node);
  // The flag is read last so the stored flag replaces whatever the Add calls left on the new list.
  list->fSorted = Read_Bool(Node, "sorted", false);
  return list;
}

std::unique_ptr<TList64> TList64::CreateFromXml(const pugi::xml_node& Node) {
  // Both factories share Read_Xml, one over a parsed document node and the other over raw XML
  // text.
  return Read_Xml(TXmlNodeSource(Node), "TList64.CreateFromXml");
}

std::unique_ptr<TList64> TList64::CreateFromXmlText(std::string_view XmlText) {
  return Read_Xml(TXmlTextSource(XmlText), "TList64.CreateFromXmlText");
}

}  // namespace quarvel
