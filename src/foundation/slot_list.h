// The growable list of fixed-size slots under the program's lists: count, capacity grown in
// the steps every growable array of the program uses, index-checked access, and list faults
// reported as EListError with the message texts callers and logs know.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {

// Largest count or capacity a list accepts. Anything beyond is a list fault rather than an
// attempt to allocate it, which keeps corrupt counts from turning into huge allocations.
inline constexpr int kMaxListSize = 0x7FFFFFFF / 16;

// The growth step of the program's growable arrays: 4 entries while the capacity is below 9,
// 16 while it is below 65, and a quarter of the capacity beyond.
constexpr int List_Growth_Step(int Capacity) {
  return Capacity < 9 ? 4 : Capacity < 65 ? 16 : Capacity / 4;
}

// Throws EListError with Msg formatted with Data ("List index out of bounds (%d)").
[[noreturn]] void List_Error(std::string_view Msg, int64_t Data);

// Binary search over Count sorted entries for the first entry that compares equal.
// CompareAt(i) compares the wanted item with entry i: < 0 item smaller, 0 equal, > 0 larger.
// Returns true with Idx at the first equal entry, or false with Idx at the insertion point.
template <class CompareAt>
bool Find_First_Sorted(int Count, int& Idx, CompareAt compare_at) {
  int lo = 0;
  int hi = Count - 1;
  bool found = false;
  while (hi >= lo) {
    const int mid = lo + (hi - lo + 1) / 2;
    const int c = compare_at(mid);
    if (c == 0) {
      found = true;
      Idx = mid;
      hi = mid - 1;
    } else if (c < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (!found) Idx = lo;
  return found;
}

// Index of the extreme entry, scanning from the last entry to the first; an entry that ties
// with the best so far replaces it, so ties resolve to the lowest index. -1 for no entries,
// leaving Result as it was. Beats(a, b) is true when a is strictly the better of the two.
template <class Value, class ValueAt, class Beats>
int Extreme_Index(int Count, Value& Result, ValueAt value_at, Beats beats) {
  int idx = -1;
  for (int i = Count - 1; i >= 0; --i) {
    const Value v = value_at(i);
    if (idx < 0 || !beats(Result, v)) {
      Result = v;
      idx = i;
    }
  }
  return idx;
}

template <class Slot>
class TSlotList {
 public:
  TSlotList() = default;
  virtual ~TSlotList() = default;
  // Lists are objects with identity; GetClone makes an explicit copy.
  TSlotList(const TSlotList&) = delete;
  TSlotList& operator=(const TSlotList&) = delete;
  // Moving leaves the source empty.
  TSlotList(TSlotList&& Other) noexcept { Swap_Slots(Other); }
  TSlotList& operator=(TSlotList&& Other) noexcept {
    if (this != &Other) {
      fItems.clear();
      fItems.shrink_to_fit();
      fCount = 0;
      Swap_Slots(Other);
    }
    return *this;
  }

  virtual const char* ClassName() const { return "TList"; }

  int Count() const { return fCount; }
  // The count of a list that may be missing: 0 for none.
  static int GetCount(const TSlotList* List) { return List ? List->fCount : 0; }
  int CCount() const { return fCount; }
  // New slots are zero.
  void SetCount(int NewCount) {
    if (NewCount < 0 || NewCount > kMaxListSize) Error("List count out of bounds (%d)", NewCount);
    if (NewCount > Capacity()) SetCapacity(NewCount);
    if (NewCount > fCount) std::fill(fItems.begin() + fCount, fItems.begin() + NewCount, Slot{});
    fCount = NewCount;
  }
  int Capacity() const { return static_cast<int>(fItems.size()); }
  void SetCapacity(int NewCapacity) {
    if (NewCapacity < fCount || NewCapacity > kMaxListSize)
      Error("List capacity out of bounds (%d)", NewCapacity);
    if (NewCapacity == Capacity()) return;
    // One allocation of exactly the new capacity; the capacity is part of the list's text form.
    std::vector<Slot> items;
    items.reserve(static_cast<size_t>(NewCapacity));
    items.assign(fItems.begin(), fItems.begin() + fCount);
    items.resize(static_cast<size_t>(NewCapacity));
    fItems.swap(items);
  }

  Slot Get(int Index) const {
    Check_Index(Index);
    return fItems[static_cast<size_t>(Index)];
  }
  void Put(int Index, Slot Item) {
    Check_Index(Index);
    fItems[static_cast<size_t>(Index)] = Item;
  }
  Slot First() const { return Get(0); }
  Slot Last() const { return Get(fCount - 1); }

  int Add(Slot Item) {
    if (fCount == Capacity()) Grow();
    fItems[static_cast<size_t>(fCount)] = Item;
    return fCount++;
  }
  void Insert(int Index, Slot Item) {
    if (Index < 0 || Index > fCount) Error("List index out of bounds (%d)", Index);
    if (fCount == Capacity()) Grow();
    std::move_backward(fItems.begin() + Index, fItems.begin() + fCount,
                       fItems.begin() + fCount + 1);
    fItems[static_cast<size_t>(Index)] = Item;
    ++fCount;
  }
  void Delete(int Index) {
    Check_Index(Index);
    std::move(fItems.begin() + Index + 1, fItems.begin() + fCount, fItems.begin() + Index);
    --fCount;
    fItems[static_cast<size_t>(fCount)] = Slot{};
  }
  void Exchange(int Index1, int Index2) {
    Check_Index(Index1);
    Check_Index(Index2);
    std::swap(fItems[static_cast<size_t>(Index1)], fItems[static_cast<size_t>(Index2)]);
  }
  void Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Check_Index(NewIndex);
    const Slot item = Get(CurIndex);
    Delete(CurIndex);
    Insert(NewIndex, item);
  }
  int IndexOf(Slot Item) const {
    const auto end = fItems.begin() + fCount;
    const auto it = std::find(fItems.begin(), end, Item);
    return it == end ? -1 : static_cast<int>(it - fItems.begin());
  }
  int Remove(Slot Item) {
    const int idx = IndexOf(Item);
    if (idx >= 0) Delete(idx);
    return idx;
  }
  virtual void Clear() {
    fCount = 0;
    SetCapacity(0);
  }

  // Sorts with CompFunc(a, b) returning < 0, 0 or > 0; not stable.
  template <class Compare>
  void Sort(Compare CompFunc) {
    std::sort(fItems.begin(), fItems.begin() + fCount,
              [&](Slot a, Slot b) { return CompFunc(a, b) < 0; });
  }
  // Binary search in a list sorted by CompFunc(Item, entry); see Find_First_Sorted.
  template <class Compare>
  bool FindFirst(Slot Item, int& Idx, Compare CompFunc) const {
    return Find_First_Sorted(fCount, Idx,
                             [&](int i) { return CompFunc(Item, fItems[static_cast<size_t>(i)]); });
  }

  [[noreturn]] static void Error(std::string_view Msg, int64_t Data) { List_Error(Msg, Data); }

 protected:
  const Slot* Slots() const { return fItems.data(); }
  Slot* Slots() { return fItems.data(); }
  void Check_Index(int Index) const {
    if (Index < 0 || Index >= fCount) Error("List index out of bounds (%d)", Index);
  }
  // Replaces the slots by Items; the capacity becomes their number.
  void Adopt_Slots(std::vector<Slot>&& Items) {
    if (Items.size() > static_cast<size_t>(kMaxListSize))
      Error("List count out of bounds (%d)", static_cast<int64_t>(Items.size()));
    fItems = std::move(Items);
    fCount = static_cast<int>(fItems.size());
  }
  void Swap_Slots(TSlotList& Other) noexcept {
    fItems.swap(Other.fItems);
    std::swap(fCount, Other.fCount);
  }
  // Appends the first N slots of From; From may be this list.
  void Append_Slots(const TSlotList& From, int N) {
    if (N <= 0) return;
    const int64_t needed = static_cast<int64_t>(fCount) + N;
    if (needed > kMaxListSize) Error("List capacity out of bounds (%d)", needed);
    if (needed > Capacity()) SetCapacity(static_cast<int>(needed));
    std::copy_n(From.fItems.begin(), N, fItems.begin() + fCount);
    fCount += N;
  }

 private:
  void Grow() {
    const int64_t wanted = static_cast<int64_t>(Capacity()) + List_Growth_Step(Capacity());
    SetCapacity(static_cast<int>(std::min<int64_t>(wanted, kMaxListSize)));
    if (fCount == Capacity()) Error("List capacity out of bounds (%d)", wanted);
  }

  // Allocated slots; size() is the capacity, the first fCount are in use.
  std::vector<Slot> fItems;
  int fCount = 0;
};

}  // namespace quarvel
