/*
 * Stores signed 64-bit values in the 32-bit slots of a TList2: a value from 0 to just below
 * kFirstHandle sits in its slot, and any other value goes into the side array fArr64, with its
 * slot holding kFirstHandle plus the entry index. GetInt64 and the private Decode turn a slot back
 * into a value, while Add, PutInt64 and AddToArr64 choose the slot form and grow the side array.
 * fSorted is tracked beside the slots, and the sorted-only operations assert it. The stream form
 * writes the slots first and the side array after them, and reading checks every field before it
 * changes the list.
 */
#include "foundation/list64.h"

#include <algorithm>
#include <limits>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

constexpr char kUnit[] = "list64";

// True for 0..0xEFFFFFFF, the values a slot can hold as themselves; negative values and values
// from kFirstHandle up need a side-array entry.
bool Fits_Slot(int64_t value) {
  return value >= 0 && value < TList64::kFirstHandle;
}

}  // namespace

void TList64::Set_Arr64(std::vector<int64_t> Used, int32_t Capacity) {
  if (Capacity < 0 || Capacity > kMaxArr64)
    Error("TList64.Set_Arr64: Arr64Capacity out of range (%d)", Capacity);
  // Checked against Capacity so the stored count never exceeds the recorded capacity.
  if (Used.size() > static_cast<size_t>(Capacity))
    Error("TList64.Set_Arr64: Arr64Count out of range (%d)", static_cast<int64_t>(Used.size()));
  // The count is taken from Used before Used is moved into fArr64.
  fArr64Count = static_cast<int32_t>(Used.size());
  fArr64 = std::move(Used);
  fArr64Capacity = Capacity;
}

void TList64::LoadFromStream(TByteStream& Stream) {
  // Everything is read and validated into locals first, and the list is changed only at the end,
  // so a read error leaves this list as it was.
  std::vector<uint32_t> slots = Read_Slots(Stream);
  const int32_t capacity = Read_Int32(Stream);
  if (capacity < 0 || capacity > kMaxArr64)
    throw EReadError(Format("TList64.LoadFromStream: Invalid Arr64Capacity (%d)", {capacity}));
  std::vector<int64_t> entries;
  int32_t count = 0;
  // A zero capacity means the stream holds no count and no entries, which matches SaveToStream.
  if (capacity > 0) {
    count = Read_Int32(Stream);
    if (count < 0 || count > capacity)
      throw EReadError(Format("TList64.LoadFromStream: Invalid Arr64Count (%d)", {count}));
    // A negative Remaining skips this check; otherwise a count that claims more 8-byte values than
    // the stream holds fails before anything is allocated for them.
    const int64_t remaining = Stream.Remaining();
    if (remaining >= 0 && static_cast<int64_t>(count) * 8 > remaining)
      throw EReadError(
          Format("TList64.LoadFromStream: Arr64Count %d exceeds the %d bytes left in the stream",
                 {count, remaining}));
    entries = Read_Int64_Array(Stream, static_cast<size_t>(count));
  }
  Adopt_Slots(std::move(slots));
  fArr64 = std::move(entries);
  fArr64Count = count;
  fArr64Capacity = capacity;
  // Neither the stream nor the text form proves order, so a loaded list is treated as unsorted.
  fSorted = false;
}

void TList64::SaveToStream(TByteStream& Stream) const {
  TList2::SaveToStream(Stream);
  Write_Int32(Stream, Arr64Capacity());
  // The count and entries are written only for a positive capacity, the same condition
  // LoadFromStream reads them under.
  if (Arr64Capacity() > 0) {
    Write_Int32(Stream, fArr64Count);
    Write_Int64s(Stream, fArr64.data(), static_cast<size_t>(fArr64Count));
  }
}

std::unique_ptr<TList64> TList64::CreateFromStream(TByteStream& Stream) {
  auto list = std::make_unique<TList64>();
  list->LoadFromStream(Stream);
  return list;
}

void TList64::Clear() {
  TList2::Clear();
  // Assigning an empty vector releases the storage, whereas clear() would keep it.
  fArr64 = {};
  fArr64Count = 0;
  fArr64Capacity = 0;
}

int64_t TList64::GetInt64(int Index) const {
  const uint32_t slot = Get(Index);
  // A direct value is the slot itself; for example, slot 0xF0000002 is a handle and decodes to
  // fArr64[2].
  if (slot < kFirstHandle) return slot;
  const uint32_t handle = slot - kFirstHandle;
  if (handle >= static_cast<uint32_t>(fArr64Count))
    Error("TList64.GetInt64: Int64 handle out of range", handle);
  return fArr64[handle];
}

void TList64::PutInt64(int Index, int64_t Item) {
  const uint32_t slot = Get(Index);
  // There are three cases. A value that fits a slot is stored in it directly. A value whose slot
  // already holds a handle overwrites that entry in place. Otherwise a new side-array entry is
  // appended, and its handle replaces the slot.
  if (Fits_Slot(Item)) {
    // A side-array entry the slot used is simply abandoned.
    Put(Index, static_cast<uint32_t>(Item));
  } else if (slot >= kFirstHandle) {
    const uint32_t handle = slot - kFirstHandle;
    if (handle >= static_cast<uint32_t>(fArr64Count))
      Error("TList64.PutInt64: Int64 handle out of range", handle);
    fArr64[handle] = Item;
  } else {
    Put(Index, kFirstHandle + static_cast<uint32_t>(AddToArr64(Item)));
  }
  fSorted = false;
}

int TList64::Add(int64_t Item) {
  // This is decided before the append, because afterwards LastItem would be Item itself; an empty
  // list, or one whose last value is at most Item, stays sorted.
  const bool still_sorted = fSorted && (Count() == 0 || LastItem() <= Item);
  const uint32_t slot = Fits_Slot(Item) ? static_cast<uint32_t>(Item)
                                        : kFirstHandle + static_cast<uint32_t>(AddToArr64(Item));
  const int index = TSlotList::Add(slot);
  fSorted = still_sorted;
  return index;
}

int TList64::Add(std::span<const int64_t> Arr) {
  if (Arr.empty()) return -1;
  const int64_t needed = static_cast<int64_t>(Count()) + static_cast<int64_t>(Arr.size());
  // The slot list is sized once for the whole batch, for example Count 5 plus 3 values gives 8.
  // When the total is above kMaxListSize, no presizing is done and each Add grows the list as
  // usual.
  if (needed > Capacity() && needed <= kMaxListSize) SetCapacity(static_cast<int>(needed));
  int index = -1;
  for (const int64_t value : Arr) index = Add(value);
  return index;
}

void TList64::GrowArr64() {
  const int32_t capacity = Arr64Capacity();
  // For example, at kMaxArr64 the sum is clamped back to the same capacity, so wanted equals
  // capacity and an error is raised.
  const int64_t wanted =
      std::min<int64_t>(static_cast<int64_t>(capacity) + List_Growth_Step(capacity), kMaxArr64);
  if (wanted == capacity) Error("TList64.GrowArr64: Int64 side array full (%d)", capacity);
  // Only reserve, so the vector's size stays equal to fArr64Count.
  fArr64.reserve(static_cast<size_t>(wanted));
  fArr64Capacity = static_cast<int32_t>(wanted);
}

int TList64::AddToArr64(int64_t Item) {
  if (fArr64Count == Arr64Capacity()) GrowArr64();
  fArr64.push_back(Item);
  // The index is returned before the increment: with 3 entries in use, the new entry is 3 and its
  // slot becomes 0xF0000003.
  return fArr64Count++;
}

void TList64::Check_Handles(const char* Caller) const {
  const uint32_t* slots = Slots();
  for (int i = 0; i < Count(); ++i) {
    if (slots[i] >= kFirstHandle && slots[i] - kFirstHandle >= static_cast<uint32_t>(fArr64Count))
      Error(Format("TList64.%s: Int64 handle out of range", {Caller}), slots[i] - kFirstHandle);
  }
}

// Slots are reordered in place, and side-array entries keep their positions, so each handle still
// points at its own value.
void TList64::Sort_By_Int64() {
  // Checked first so the comparison can decode without checks and never throws mid-sort.
  Check_Handles("GetInt64");
  uint32_t* slots = Slots();
  // With no entries in use, Check_Handles has already rejected every handle slot.
  if (fArr64Count == 0) {
    // Every slot is its own value, so slot order is value order.
    std::sort(slots, slots + Count());
  } else {
    std::sort(slots, slots + Count(),
              [this](uint32_t a, uint32_t b) { return Decode(a) < Decode(b); });
  }
  fSorted = true;
}

void TList64::Require_Sorted(const char* Caller, int Line) const {
  if (!fSorted)
    Assertion_Failure(std::string("TList64.") + Caller + ": list is not sorted", kUnit, Line);
}

// The contents are swapped rather than moved, so From takes this list's old contents and releases
// them when it is destroyed; Name is not exchanged.
void TList64::Take_Contents(TList64& From) noexcept {
  Swap_Slots(From);
  fArr64.swap(From.fArr64);
  std::swap(fArr64Count, From.fArr64Count);
  std::swap(fArr64Capacity, From.fArr64Capacity);
  fSorted = From.fSorted;
}

void TList64::Remove_Duplicates() {
  // The clone holds side-array entries only for the values it kept, which drops entries that
  // earlier PutInt64 calls abandoned.
  auto unique = GetCloneWithoutDuplicates();
  Take_Contents(*unique);
}

void TList64::Sort_By_Int64_and_Remove_Duplicates() {
  Sort_By_Int64();
  Remove_Duplicates();
}

std::unique_ptr<TList64> TList64::GetClone() const {
  auto clone = std::make_unique<TList64>(Name);
  clone->TList2::AppendFrom(*this);
  clone->fArr64 = fArr64;
  clone->fArr64Count = fArr64Count;
  clone->fArr64Capacity = fArr64Capacity;
  clone->fSorted = fSorted;
  return clone;
}

std::unique_ptr<TList64> TList64::GetCloneWithoutDuplicates() const {
  Require_Sorted("GetCloneWithoutDuplicates", __LINE__);
  auto clone = std::make_unique<TList64>(Name);
  // The value of previous does not matter for i == 0, because the first value is always added. For
  // example, 3, 3, 7 becomes 3, 7.
  int64_t previous = 0;
  for (int i = 0; i < Count(); ++i) {
    const int64_t value = GetInt64(i);
    if (i == 0 || value != previous) clone->Add(value);
    previous = value;
  }
  // Set explicitly, because Add on the fresh clone keeps its initial false flag.
  clone->fSorted = true;
  return clone;
}

void TList64::AppendFrom(const TList64& FromList) {
  // n is read once, so appending a list to itself copies only its original values.
  const int n = FromList.Count();
  const int64_t needed = static_cast<int64_t>(Count()) + n;
  if (needed > Capacity() && needed <= kMaxListSize) SetCapacity(static_cast<int>(needed));
  for (int i = 0; i < n; ++i) Add(FromList.GetInt64(i));
}

int64_t TList64::LargestInt64(int& Idx) const {
  // The type's minimum is the result an empty list returns.
  int64_t best = std::numeric_limits<int64_t>::min();
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetInt64(i); },
      [](int64_t a, int64_t b) { return a > b; });
  return best;
}

int64_t TList64::SmallestInt64(int& Idx) const {
  int64_t best = std::numeric_limits<int64_t>::max();
  Idx = Extreme_Index(
      Count(), best, [&](int i) { return GetInt64(i); },
      [](int64_t a, int64_t b) { return a < b; });
  return best;
}

int64_t TList64::Median(int Perc, int MinIndex) const {
  Require_Sorted("Median", __LINE__);
  if (Count() == 0) return 0;
  // The product is taken in 64 bits so a large Perc cannot overflow. For example, Perc 50 with 5
  // values gives index 2, and Perc 100 gives 5, which is clamped to 4.
  int64_t index = static_cast<int64_t>(Perc) * Count() / 100;
  index = std::max<int64_t>(index, MinIndex);
  index = std::min<int64_t>(index, Count() - 1);
  // This applies when a negative Perc or MinIndex leaves the index below zero.
  index = std::max<int64_t>(index, 0);
  return GetInt64(static_cast<int>(index));
}

bool TList64::FindFirstInt64(int64_t Item, int& Idx) const {
  Require_Sorted("FindFirstInt64", __LINE__);
  return Find_First_Sorted(Count(), Idx, [&](int i) {
    const int64_t v = GetInt64(i);
    // Compares Item with the element: -1 when Item is smaller, 1 when larger, 0 when equal.
    return Item < v ? -1 : Item > v ? 1 : 0;
  });
}

std::string TList64::AllInt64AsString(std::string_view Delim, int MaxItems) const {
  std::string text;
  // For example, 5 values with MaxItems 2 and delimiter "," give "a,b,..."; MaxItems 0 gives just
  // "...".
  const int shown = std::clamp(MaxItems, 0, Count());
  for (int i = 0; i < shown; ++i) {
    if (i > 0) text += Delim;
    text += std::to_string(GetInt64(i));
  }
  if (shown < Count()) {
    if (shown > 0) text += Delim;
    text += "...";
  }
  return text;
}

std::string TList64::AllInt64AsHex(std::string_view Delim) const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) text += Delim;
    text += Format("%x", {GetInt64(i)});
  }
  return text;
}

std::string TList64::GetInfoItems(bool Hex, int MaxItems) const {
  return Info_Items(Hex, MaxItems, [&](int i) { return GetInt64(i); });
}

std::string TList64::DebugInfo() const {
  // For example, with 3 entries in use this is "0..2", and with none it is "none".
  const std::string range =
      fArr64Count > 0 ? Format("0..%d", {fArr64Count - 1}) : std::string("none");
  return Format("Name: %s\nCount: %d\nSorted: %s\nArr64: length %d, capacity %d, index range %s",
                {Name, Count(), fSorted ? "True" : "False", fArr64Count, Arr64Capacity(), range});
}

}  // namespace quarvel
