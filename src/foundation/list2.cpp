/*
 * Implements TList2 on the TSlotList storage, reading slots directly through Slots() for searches,
 * fills and bit operations. The signed and unsigned views differ only in how a 32-bit slot is
 * cast, so each search and extreme comes in two forms, each with its own order. The bit array
 * keeps its bit count in slot 0 and its bits from slot 1 on. PutBitCount resizes it and clears
 * stale bits, so GetBit and PutBit, both checked through Bit_Slot, see zeros beyond the old count.
 * Loading reads and checks the whole slot array before the list is replaced.
 */
#include "foundation/list2.h"

#include <charconv>
#include <limits>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

template <class Convert>
std::string Join_Slots(const TList2& list, std::string_view delim, Convert convert) {
  // Delimiters go only between entries; an empty list gives an empty string.
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) text += delim;
    text += convert(list.Get(i));
  }
  return text;
}

}  // namespace

std::string TList2::GetNativeIntString(int Index) const {
  return std::to_string(GetNativeInt(Index));
}

void TList2::PutNativeIntString(int Index, std::string_view Text) {
  int32_t value = 0;
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // from_chars must consume all of Text. A leading space, a '+', trailing characters or a value
  // outside int32 all throw; for example, "12a" stops at 'a'.
  if (ec != std::errc() || ptr != last || Text.empty())
    throw EConvertError(Format("'%s' is not a valid integer value", {Text}));
  PutNativeInt(Index, value);
}

bool TList2::FindFirstNativeInt(int32_t Item, int& Idx) const {
  const uint32_t* slots = Slots();
  // The comparator orders Item against slot i by signed value, so the list must be sorted the same
  // way. Slot 0xFFFFFFFF counts as -1 here but as the largest value in FindFirstNativeUInt.
  return Find_First_Sorted(Count(), Idx, [&](int i) {
    const int32_t v = static_cast<int32_t>(slots[i]);
    return Item < v ? -1 : Item > v ? 1 : 0;
  });
}

bool TList2::FindFirstNativeUInt(uint32_t Item, int& Idx) const {
  const uint32_t* slots = Slots();
  return Find_First_Sorted(Count(), Idx, [&](int i) {
    const uint32_t v = slots[i];
    return Item < v ? -1 : Item > v ? 1 : 0;
  });
}

std::unique_ptr<TList2> TList2::GetClone() const {
  auto clone = std::make_unique<TList2>();
  clone->AppendFrom(*this);
  return clone;
}

std::unique_ptr<TList2> TList2::GetCloneWithoutDuplicates() const {
  auto clone = std::make_unique<TList2>();
  const uint32_t* slots = Slots();
  for (int i = 0; i < Count(); ++i) {
    // Only runs of equal neighbours collapse: 1 1 2 1 becomes 1 2 1. TSlotList::Add stores the
    // slot as it is, bypassing the integral template.
    if (i == 0 || slots[i] != slots[i - 1]) clone->TSlotList::Add(slots[i]);
  }
  return clone;
}

void TList2::InitializeAll(uint32_t Value) {
  std::fill(Slots(), Slots() + Count(), Value);
}

int32_t TList2::LargestNativeInt(int& Idx) const {
  int32_t best = std::numeric_limits<int32_t>::min();
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetNativeInt(i); },
      [](int32_t a, int32_t b) { return a > b; });
  return best;
}

uint32_t TList2::LargestNativeUInt(int& Idx) const {
  uint32_t best = 0;
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetNativeUInt(i); },
      [](uint32_t a, uint32_t b) { return a > b; });
  return best;
}

int32_t TList2::SmallestNativeInt(int& Idx) const {
  int32_t best = std::numeric_limits<int32_t>::max();
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetNativeInt(i); },
      [](int32_t a, int32_t b) { return a < b; });
  return best;
}

uint32_t TList2::SmallestNativeUInt(int& Idx) const {
  uint32_t best = std::numeric_limits<uint32_t>::max();
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetNativeUInt(i); },
      [](uint32_t a, uint32_t b) { return a < b; });
  return best;
}

std::string TList2::AllNativeIntAsString(std::string_view Delim) const {
  return Join_Slots(*this, Delim,
                    [](uint32_t v) { return std::to_string(static_cast<int32_t>(v)); });
}

std::string TList2::AllNativeIntAsHex(std::string_view Delim) const {
  // Each slot goes in as unsigned, so a slot holding -1 prints as FFFFFFFF.
  return Join_Slots(*this, Delim, [](uint32_t v) { return Format("%x", {v}); });
}

std::vector<uint32_t> TList2::Read_Slots(TByteStream& Stream) const {
  const int32_t count = Read_Int32(Stream);
  // The count is checked before anything is allocated.
  if (count < 0 || count > kMaxListSize)
    throw EReadError(Format("%s.LoadFromStream: Invalid count (%d)", {ClassName(), count}));
  const int64_t remaining = Stream.Remaining();
  // A negative Remaining() skips this check. count * 4 is computed in 64 bits, so it cannot
  // overflow.
  if (remaining >= 0 && static_cast<int64_t>(count) * 4 > remaining)
    throw EReadError(Format("%s.LoadFromStream: Count %d exceeds the %d bytes left in the stream",
                            {ClassName(), count, remaining}));
  return Read_UInt32_Array(Stream, static_cast<size_t>(count));
}

void TList2::LoadFromStream(TByteStream& Stream) {
  // Read_Slots throws before Adopt_Slots runs, so a bad stream leaves the list as it was.
  Adopt_Slots(Read_Slots(Stream));
}

void TList2::SaveToStream(TByteStream& Stream) const {
  Write_Int32(Stream, Count());
  Write_UInt32s(Stream, Slots(), static_cast<size_t>(Count()));
}

std::unique_ptr<TList2> TList2::CreateFromStream(TByteStream& Stream) {
  auto list = std::make_unique<TList2>();
  list->LoadFromStream(Stream);
  return list;
}

int TList2::BitCount() const {
  return Count() == 0 ? 0 : static_cast<int32_t>(Get(0));
}

void TList2::PutBitCount(int BC) {
  if (BC < 0) Error("TList2.PutBitCount: Bit count out of range (%d)", BC);
  // What was a valid bit before: never more than the old slots can hold.
  const int64_t old_bits =
      Count() == 0 ? 0 : std::clamp<int64_t>(BitCount(), 0, static_cast<int64_t>(Count() - 1) * 32);
  // The new size is (BC + 31) / 32 + 1 slots: BC 40 gives 3, and BC 0 gives 1, which holds just
  // the count.
  SetCount(static_cast<int>((static_cast<int64_t>(BC) + 31) / 32 + 1));
  Put(0, static_cast<uint32_t>(BC));
  // old_bits was clamped to what the old data slots held, so a bit count larger than its slots
  // cannot keep unset bits alive. keep is where clearing starts.
  const int64_t keep = std::min<int64_t>(old_bits, BC);
  // Worked case: from bit count 40 (three slots), PutBitCount(10) leaves two slots and masks slot
  // 1 to its low 10 bits. Growing back to 40 then clears bits 10 to 39 instead of restoring them.
  int slot = static_cast<int>(keep / 32) + 1;
  uint32_t* slots = Slots();
  if (keep % 32 != 0) {
    // keep % 32 lies between 1 and 31 here, so the shift never reaches 32.
    slots[slot] &= (uint32_t{1} << (keep % 32)) - 1;
    ++slot;
  }
  std::fill(slots + slot, slots + Count(), 0u);
}

int TList2::Bit_Slot(int Index) const {
  // The slot check guards against a bit count that does not match the slots, as a list read
  // from a stream may carry.
  if (Index < 0 || Index >= BitCount() || Index / 32 + 1 >= Count())
    Error("TList2.GetBit: Index out of range", Index);
  return Index / 32 + 1;
}

bool TList2::GetBit(int Index) const {
  // Bit 33 is bit 1 of slot 2.
  return (Slots()[Bit_Slot(Index)] >> (Index % 32)) & 1u;
}

void TList2::PutBit(int Index, bool Item) {
  uint32_t& slot = Slots()[Bit_Slot(Index)];
  const uint32_t mask = uint32_t{1} << (Index % 32);
  slot = Item ? slot | mask : slot & ~mask;
}

void TList2::ClearAllBits() {
  // Slot 0 holds the bit count and is kept.
  if (Count() > 1) std::fill(Slots() + 1, Slots() + Count(), 0u);
}

std::string TList2::GetInfoItems(bool Hex, int MaxItems) const {
  // Values are shown signed, or with Hex as their 32-bit two's complement.
  return Info_Items(Hex, MaxItems, [&](int i) { return GetNativeInt(i); });
}

std::string TList2::GetInfoItems(const TList2* List, bool Hex, int MaxItems) {
  return List ? List->GetInfoItems(Hex, MaxItems) : "nil";
}

}  // namespace quarvel
