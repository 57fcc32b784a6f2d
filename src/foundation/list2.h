// TList2: the program's growable list of 32-bit slots holding signed or unsigned integers, with
// binary search, clones, extremes, a bit-array use and a binary stream form.
//
// Slots are exactly 32 bits wide, so integers, bit arrays and the stream form (signed 32-bit
// count, then the slots, little-endian) keep their 32-bit meaning. A 64-bit pointer does not
// fit such a slot, and squeezing it in or keeping a hidden side table of pointers would make
// every integer operation ambiguous. Lists of pointers and owned objects are therefore the
// sibling template TPtrList2<T> (ptr_list2.h) over the same slot list: it has pointer-wide
// slots and carries the operations that free what the slots point at (DeleteWithObject,
// Finish_Items, FreeMem_Items, FreeMem_and_Finish), typed so the right destructor runs.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/byte_stream.h"
#include "foundation/format.h"
#include "foundation/slot_list.h"

namespace pugi {
class xml_node;
}

namespace quarvel {

class TXmlListSource;

class TList2 : public TSlotList<uint32_t> {
 public:
  TList2() = default;
  const char* ClassName() const override { return "TList2"; }

  // Any integer: signed and unsigned 32-bit values as they are, wider ones keep their low
  // 32 bits. Returns the new index.
  template <std::integral T>
  requires(!std::same_as<T, bool>) int Add(T Item) {
    return TSlotList::Add(static_cast<uint32_t>(Item));
  }
  // Appends the slots of FromList (which may be this list).
  void AppendFrom(const TList2& FromList) { Append_Slots(FromList, FromList.Count()); }

  int32_t GetNativeInt(int Index) const { return static_cast<int32_t>(Get(Index)); }
  void PutNativeInt(int Index, int32_t Item) { Put(Index, static_cast<uint32_t>(Item)); }
  uint32_t GetNativeUInt(int Index) const { return Get(Index); }
  void PutNativeUInt(int Index, uint32_t Item) { Put(Index, Item); }
  // The signed value as decimal text, and back; text that is no 32-bit integer raises
  // EConvertError.
  std::string GetNativeIntString(int Index) const;
  void PutNativeIntString(int Index, std::string_view Text);

  // Binary search in a list sorted ascending by signed / unsigned slot value.
  bool FindFirstNativeInt(int32_t Item, int& Idx) const;
  bool FindFirstNativeUInt(uint32_t Item, int& Idx) const;

  std::unique_ptr<TList2> GetClone() const;
  // A clone without the entries equal to their predecessor.
  std::unique_ptr<TList2> GetCloneWithoutDuplicates() const;
  void InitializeAll(uint32_t Value);

  // Extremes with the index of the first occurrence; Idx -1 and the type's minimum (largest)
  // or maximum (smallest) for an empty list.
  int32_t LargestNativeInt(int& Idx) const;
  uint32_t LargestNativeUInt(int& Idx) const;
  int32_t SmallestNativeInt(int& Idx) const;
  uint32_t SmallestNativeUInt(int& Idx) const;

  std::string AllNativeIntAsString(std::string_view Delim) const;
  std::string AllNativeIntAsHex(std::string_view Delim) const;

  // Stream form: signed 32-bit count, then count 4-byte slots, little-endian. Loading treats
  // the stream as hostile and replaces the list only when everything was read.
  virtual void LoadFromStream(TByteStream& Stream);
  virtual void SaveToStream(TByteStream& Stream) const;
  static std::unique_ptr<TList2> CreateFromStream(TByteStream& Stream);

  // XML text form: "capacity", "count" and an items element with the values in Encoding
  // ("STRING", "HEX", "BASE64", "CBASE64", "AUTO" or "AUTO E n"), text values separated by
  // Delim. An unknown encoding or a delimiter readers could not split at raises
  // ENotifyException.
  virtual std::string ToXml(std::string_view Encoding, std::string_view Delim) const;
  // The same for a list that may be missing: "NIL" for none.
  static std::string ToXml(const TList2* List, std::string_view Encoding, std::string_view Delim);
  // A list read from its XML form in a parsed element (its children) or in text; none for a
  // missing element, empty text or "NIL". Malformed input raises ENotifyException naming the
  // element.
  static std::unique_ptr<TList2> CreateFromXml(const pugi::xml_node& Node);
  static std::unique_ptr<TList2> CreateFromXmlText(std::string_view XmlText);

  // Bit array: slot 0 holds the bit count, bit i is bit (i mod 32) of slot i div 32 + 1.
  int BitCount() const;
  // Resizes to (BC + 31) div 32 + 1 slots. Bits from the smaller of the old and the new count
  // onward are cleared, so bits dropped by shrinking do not come back when growing again.
  void PutBitCount(int BC);
  bool GetBit(int Index) const;
  void PutBit(int Index, bool Item);
  void ClearAllBits();

  // "TList2 (3): 1 2 3"; Hex prints count and values in hexadecimal; after MaxItems values
  // "...(n more)..." follows.
  virtual std::string GetInfoItems(bool Hex, int MaxItems) const;
  // The same for a list that may be missing: "nil" for none.
  static std::string GetInfoItems(const TList2* List, bool Hex, int MaxItems);

 protected:
  // Reads the slot part of the stream form; the list itself is not touched.
  std::vector<uint32_t> Read_Slots(TByteStream& Stream) const;
  // The slot index holding bit Index, after checking the index against the bit count.
  int Bit_Slot(int Index) const;
  // Applies a capacity read from the XML form, within what the entries justify.
  void Read_Xml_Capacity(const TXmlListSource& Node);
  static std::unique_ptr<TList2> Read_Xml(const TXmlListSource& Node, const std::string& Caller);
  // Text of the info items; Value(i) gives entry i as a Format argument.
  template <class ValueAt>
  std::string Info_Items(bool Hex, int MaxItems, ValueAt value_at) const;
};

template <class ValueAt>
std::string TList2::Info_Items(bool Hex, int MaxItems, ValueAt value_at) const {
  const char* fmt = Hex ? "%x" : "%d";
  std::string text = std::string(ClassName()) + " (" + Format(fmt, {Count()}) + "):";
  const int shown = std::clamp(MaxItems, 0, Count());
  for (int i = 0; i < shown; ++i) {
    text += ' ';
    text += Format(fmt, {value_at(i)});
  }
  if (shown < Count()) text += Format("...(%d more)...", {Count() - shown});
  return text;
}

}  // namespace quarvel
