// TList64: a list of signed 64-bit values that stays as compact as TList2 for the common case.
// A slot below 0xF0000000 is the value itself (sector numbers mostly are); a slot at or above
// it is a handle: entry (slot - 0xF0000000) of the side array Arr64 holds the value. Side-array
// entries are never released while the list lives; duplicate removal and cloning rebuild it.
//
// fSorted says the values are known to be ascending. Adding a value below the last one,
// PutInt64 and loading clear it; the slot-level operations inherited from TList2 (Put, Insert,
// Exchange, raw AppendFrom ...) see only slots and leave it to their caller.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/list2.h"

namespace quarvel {

class TList64 : public TList2 {
 public:
  static constexpr uint32_t kFirstHandle = 0xF0000000u;
  // Handles 0xF0000000..0xFFFFFFFF address this many side-array entries.
  static constexpr int32_t kMaxArr64 = 0x10000000;

  TList64() = default;
  explicit TList64(std::string AName) : Name(std::move(AName)) {}
  // Moving leaves the source empty.
  TList64(TList64&& Other) noexcept : TList2(std::move(Other)) { Take_Side(Other); }
  TList64& operator=(TList64&& Other) noexcept {
    if (this != &Other) {
      TList2::operator=(std::move(Other));
      Take_Side(Other);
    }
    return *this;
  }
  const char* ClassName() const override { return "TList64"; }

  // Free label, kept by clones and the text form.
  std::string Name;
  bool fSorted = false;

  // The side-array entries in use (Arr64Count of them).
  const std::vector<int64_t>& Arr64() const { return fArr64; }
  int32_t Arr64Capacity() const { return fArr64Capacity; }
  int32_t Arr64Count() const { return fArr64Count; }
  // Replaces the side array by the entries Used, with room for Capacity (at least their number,
  // at most kMaxArr64). The capacity is kept as a number; nothing beyond Used is allocated.
  void Set_Arr64(std::vector<int64_t> Used, int32_t Capacity);

  // Stream form: the TList2 form (slots, handles included), then signed 32-bit Arr64Capacity;
  // if above 0, signed 32-bit Arr64Count and that many 8-byte values. Name and fSorted are not
  // stored; loading clears fSorted. The capacity is kept as a number only: whatever it says
  // (GrowArr64 may have raised it any number of times), loading allocates no more than the
  // entries the stream holds.
  void LoadFromStream(TByteStream& Stream) override;
  void SaveToStream(TByteStream& Stream) const override;
  static std::unique_ptr<TList64> CreateFromStream(TByteStream& Stream);

  // XML text form: as TList2's with "name" and "sorted" after the count; the binary encodings
  // store the slots and add the side array ("arr64capacity", "arr64count", "arr64") inside the
  // items element, the text encodings store the values themselves.
  std::string ToXml(std::string_view Encoding, std::string_view Delim) const override;
  using TList2::ToXml;
  static std::unique_ptr<TList64> CreateFromXml(const pugi::xml_node& Node);
  static std::unique_ptr<TList64> CreateFromXmlText(std::string_view XmlText);

  // Empties the slots and the side array.
  void Clear() override;

  int64_t GetInt64(int Index) const;
  // Replaces the value; a value kept in the side array is updated in its entry. Clears fSorted.
  void PutInt64(int Index, int64_t Item);
  int Add(int64_t Item);
  // Appends all of Arr; returns the index of the last value appended, -1 when Arr is empty.
  int Add(std::span<const int64_t> Arr);
  // Raises the side array's capacity by the growth rule.
  void GrowArr64();
  // Stores Item in the next side-array entry and returns that entry's index.
  int AddToArr64(int64_t Item);

  void Sort_By_Int64();
  // The following require fSorted (an assertion otherwise).
  void Remove_Duplicates();
  void Sort_By_Int64_and_Remove_Duplicates();
  // Same name, slots, side array and fSorted.
  std::unique_ptr<TList64> GetClone() const;
  // A list with the same name holding each value once, marked sorted.
  std::unique_ptr<TList64> GetCloneWithoutDuplicates() const;
  // Appends the values of FromList (which may be this list).
  void AppendFrom(const TList64& FromList);

  // Extremes with the index of the first occurrence; Idx -1 and the type's minimum (largest)
  // or maximum (smallest) for an empty list.
  int64_t LargestInt64(int& Idx) const;
  int64_t SmallestInt64(int& Idx) const;
  // The value at Perc percent of the sorted list, index at least MinIndex; 0 when empty.
  int64_t Median(int Perc, int MinIndex) const;
  // Binary search; true with Idx at the first match, false with Idx at the insertion point.
  bool FindFirstInt64(int64_t Item, int& Idx) const;
  int64_t FirstItem() const { return GetInt64(0); }
  int64_t LastItem() const { return GetInt64(Count() - 1); }

  // Decimal values joined by Delim; beyond MaxItems values the text ends in Delim + "...".
  std::string AllInt64AsString(std::string_view Delim, int MaxItems) const;
  std::string AllInt64AsHex(std::string_view Delim) const;
  using TList2::GetInfoItems;
  std::string GetInfoItems(bool Hex, int MaxItems) const override;
  // "Name: ", "Count: ", "Sorted: " and "Arr64: " lines.
  std::string DebugInfo() const;

 private:
  // The value of a slot whose handle is known to be valid.
  int64_t Decode(uint32_t Slot) const {
    return Slot < kFirstHandle ? Slot : fArr64[Slot - kFirstHandle];
  }
  // Raises the handle fault for the first slot whose handle is outside the used side array.
  void Check_Handles(const char* Caller) const;
  void Take_Contents(TList64& From) noexcept;
  // Moves name, flag and side array of From here and leaves From without them.
  void Take_Side(TList64& From) noexcept {
    Name = std::move(From.Name);
    fSorted = std::exchange(From.fSorted, false);
    fArr64 = std::move(From.fArr64);
    From.fArr64.clear();
    fArr64Count = std::exchange(From.fArr64Count, 0);
    fArr64Capacity = std::exchange(From.fArr64Capacity, 0);
  }
  void Require_Sorted(const char* Caller, int Line) const;
  static std::unique_ptr<TList64> Read_Xml(const TXmlListSource& Node, const std::string& Caller);

  // Side array: the fArr64Count entries in use, room for fArr64Capacity.
  std::vector<int64_t> fArr64;
  int32_t fArr64Count = 0;
  int32_t fArr64Capacity = 0;
};

}  // namespace quarvel
