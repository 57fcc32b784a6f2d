/*
 * Tests TList64, a TList2 whose slots hold 64-bit values. A value below 0xF0000000 sits in its
 * slot. Any other value goes into a side array, Arr64, and the slot holds kFirstHandle plus the
 * entry's index. Reads, sorting, searching, cloning and the stream form all resolve handles
 * through that array, so each test checks values through Values(...) and, where the layout
 * matters, raw slots through Slots(...). fSorted marks an order that searching, Median and
 * duplicate removal assert before they run.
 */
#include "foundation/list64.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/list_contents.h"
#include "fixtures/stream_bytes.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::Slots;
using testing::Values;

using testing::TBytes;
using testing::TUnsizedStream;

constexpr int64_t kHandleValue = 0xF0000000;  // the first value that no longer fits a slot

// Every list built here is named "L", so the tests can check that clones and rebuilds keep the
// name.
TList64 Make(std::vector<int64_t> values, bool sort = false) {
  TList64 list("L");
  list.Add(values);
  if (sort) list.Sort_By_Int64();
  return list;
}

// Prefixes the class name so a test can tell an EListError from an assertion.
std::string Error_Text(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

// 0xEFFFFFFF is the largest value kept in a slot. Negatives, values from 0xF0000000 up and values
// beyond 32 bits each take the next side entry in order.
TEST(TList64, ValuesThatDoNotFitASlotGoToTheSideArray) {
  const struct {
    int64_t value;
    bool in_side_array;
  } cases[] = {
      {0, false},           {5, false},        {0xEFFFFFFF, false},
      {kHandleValue, true}, {-1, true},        {0xFFFFFFFF, true},
      {0x100000000, true},  {INT64_MIN, true}, {INT64_MAX, true},
  };
  TList64 list;
  int side = 0;
  for (const auto& c : cases) {
    const int idx = list.Add(c.value);
    const uint32_t slot = list.Get(idx);
    if (c.in_side_array) {
      EXPECT_EQ(TList64::kFirstHandle + static_cast<uint32_t>(side++), slot) << c.value;
    } else {
      EXPECT_EQ(static_cast<uint32_t>(c.value), slot) << c.value;
    }
    EXPECT_EQ(c.value, list.GetInt64(idx)) << c.value;
  }
  EXPECT_EQ(side, list.Arr64Count());
}

// -1 takes entry 0. Writing -5 over the slot value 1 takes a new entry 1 and clears fSorted.
// Writing INT64_MAX over entry 0's handle overwrites that entry. Writing 7 frees the slot but not
// the entry, so the count stays 2.
TEST(TList64, PutInt64ReusesTheEntryOfASideArrayValue) {
  TList64 list = Make({-1, 1, 2}, true);
  list.PutInt64(1, -5);  // slot value -> new entry
  EXPECT_EQ(2, list.Arr64Count());
  EXPECT_FALSE(list.fSorted);
  list.PutInt64(0, INT64_MAX);  // entry value -> same entry
  EXPECT_EQ(2, list.Arr64Count());
  EXPECT_EQ(INT64_MAX, list.Arr64()[0]);
  list.PutInt64(0, 7);  // entry value -> slot value; the entry stays allocated
  EXPECT_EQ(7u, list.Get(0));
  EXPECT_EQ(2, list.Arr64Count());
  EXPECT_EQ((std::vector<int64_t>{7, -5, 2}), Values(list));
}

// The handle kFirstHandle+1 points past the one used entry. The index check comes first, so
// GetInt64(2) reports bounds, not a handle.
TEST(TList64, HandlesOutsideTheUsedSideArrayAreListErrors) {
  TList64 list = Make({-1});
  list.TList2::Add(TList64::kFirstHandle + 1u);  // a handle no entry backs
  const struct {
    std::function<void()> action;
    std::string text;
  } cases[] = {
      {[&] { list.GetInt64(1); }, "EListError: TList64.GetInt64: Int64 handle out of range"},
      {[&] { list.PutInt64(1, -3); }, "EListError: TList64.PutInt64: Int64 handle out of range"},
      {[&] { list.Sort_By_Int64(); }, "EListError: TList64.GetInt64: Int64 handle out of range"},
      {[&] { list.GetInt64(2); }, "EListError: List index out of bounds (2)"},
      {[&] { TList64().FirstItem(); }, "EListError: List index out of bounds (0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Error_Text(c.action));
  EXPECT_EQ((std::vector<uint32_t>{TList64::kFirstHandle, TList64::kFirstHandle + 1}), Slots(list))
      << "a failed sort leaves the slots as they were";
}

// The side array grows by the same steps as TList2's slots. GrowArr64 adds 147/4 = 36, and the
// next entry gets index 120. Clear empties both the slots and the side array.
TEST(TList64, SideArrayGrowsBy4Then16ThenAQuarter) {
  TList64 list;
  std::vector<int> capacities;
  for (int i = 1; i <= 120; ++i) {
    list.Add(-i);
    if (capacities.empty() || capacities.back() != list.Arr64Capacity())
      capacities.push_back(list.Arr64Capacity());
  }
  EXPECT_EQ((std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}), capacities);
  EXPECT_EQ(120u, list.Arr64().size()) << "only the entries in use";
  list.GrowArr64();
  EXPECT_EQ(147 + 36, list.Arr64Capacity());
  EXPECT_EQ(120, list.AddToArr64(99));
  list.Clear();
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(0, list.Arr64Capacity());
  EXPECT_EQ(0, list.Arr64Count());
}

// The second input mixes slot and side values, including a repeated -1, and must come out in plain
// int64 order. Sorting an empty list still marks it sorted.
TEST(TList64, SortOrdersByValueWhereverTheValueLives) {
  const std::vector<std::vector<int64_t>> inputs = {
      {5, 3, 9, 1},
      {kHandleValue, -1, 0xEFFFFFFF, 0, INT64_MIN, 7, -1, INT64_MAX},
      {},
  };
  for (const auto& input : inputs) {
    TList64 list = Make(input);
    list.Sort_By_Int64();
    auto expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Values(list));
    EXPECT_TRUE(list.fSorted);
  }
}

// An added value equal to the last one keeps the order, and so does kHandleValue after 5.
TEST(TList64, AddKeepsTheSortedMarkOnlyWhileValuesAscend) {
  TList64 list = Make({1, 5}, true);
  list.Add(5);
  list.Add(kHandleValue);
  EXPECT_TRUE(list.fSorted);
  list.Add(-1);
  EXPECT_FALSE(list.fSorted);
  TList64 unsorted = Make({1});
  unsorted.Add(2);
  EXPECT_FALSE(unsorted.fSorted) << "adding never claims an order nobody established";
}

// Searches compare full values. In "wide", 0 falls between -10 and kHandleValue, so its insertion
// point is 2.
TEST(TList64, FindFirstInt64) {
  const TList64 small = Make({1, 5, 5, 7}, true);
  const TList64 wide = Make({-10, -10, kHandleValue, kHandleValue, INT64_MAX}, true);
  const TList64 empty = Make({}, true);
  const struct {
    const TList64* list;
    int64_t item;
    bool found;
    int idx;
  } cases[] = {
      {&small, 5, true, 1},  {&small, 6, false, 3},          {&small, 0, false, 0},
      {&small, 8, false, 4}, {&small, 1, true, 0},           {&small, 7, true, 3},
      {&wide, -10, true, 0}, {&wide, kHandleValue, true, 2}, {&wide, -11, false, 0},
      {&wide, 0, false, 2},  {&empty, 3, false, 0},
  };
  for (const auto& c : cases) {
    int idx = -99;
    EXPECT_EQ(c.found, c.list->FindFirstInt64(c.item, idx)) << c.item;
    EXPECT_EQ(c.idx, idx) << c.item;
  }
}

// On {10,20,30,40} the cases fit index = 4*perc/100, raised to min_index and held within 0..3. For
// example, 25 gives index 1 and 20, 100 gives index 4 held to 3 and 40, and -50 with -3 gives 0
// and 10. An empty list yields 0.
TEST(TList64, MedianPicksThePercentileIndex) {
  const TList64 list = Make({40, 10, 30, 20}, true);
  const struct {
    int perc;
    int min_index;
    int64_t value;
  } cases[] = {
      {50, 0, 30}, {0, 0, 10}, {25, 0, 20}, {100, 0, 40}, {0, 2, 30}, {50, 9, 40}, {-50, -3, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value, list.Median(c.perc, c.min_index)) << c.perc << " " << c.min_index;
  EXPECT_EQ(0, Make({}, true).Median(50, 0));
}

// Each operation checks fSorted through Assert, whose message ends with the unit and line.
TEST(TList64, OperationsThatNeedOrderAssertIt) {
  TList64 list = Make({3, 1});
  int idx = 0;
  const std::function<void()> actions[] = {
      [&] { list.FindFirstInt64(1, idx); },
      [&] { list.Median(50, 0); },
      [&] { list.GetCloneWithoutDuplicates(); },
      [&] { list.Remove_Duplicates(); },
  };
  for (const auto& action : actions) {
    const std::string text = Error_Text(action);
    EXPECT_EQ(0u, text.find("EAssertionFailed: TList64.")) << text;
    EXPECT_NE(std::string::npos, text.find("list is not sorted (list64, line ")) << text;
  }
}

// Five side entries for kHandleValue and -1, plus a sixth for -2, shrink to the three distinct
// side values left. The name is kept and the list is marked sorted.
TEST(TList64, DuplicateRemovalRebuildsTheSideArray) {
  TList64 list = Make({kHandleValue, -1, 3, -1, kHandleValue, 3, kHandleValue, 0});
  list.PutInt64(7, -2);  // leaves an abandoned entry nobody needs
  list.Sort_By_Int64_and_Remove_Duplicates();
  EXPECT_EQ((std::vector<int64_t>{-2, -1, 3, kHandleValue}), Values(list));
  EXPECT_EQ(3, list.Arr64Count());
  EXPECT_EQ("L", list.Name);
  EXPECT_TRUE(list.fSorted);

  // The clone gets a single entry for -1, and the source keeps all three items.
  const TList64 sorted = Make({-1, -1, 2}, true);
  const auto clone = sorted.GetCloneWithoutDuplicates();
  EXPECT_EQ((std::vector<int64_t>{-1, 2}), Values(*clone));
  EXPECT_EQ(1, clone->Arr64Count());
  EXPECT_EQ("L", clone->Name);
  EXPECT_EQ(3, sorted.Count()) << "the source keeps its entries";
}

// The clone copies slots, entries, name and sort mark. Changing its entry 0 leaves the source's
// -1.
TEST(TList64, CloneIsIndependentAndKeepsEverything) {
  TList64 list = Make({-1, 4, kHandleValue}, true);
  const auto clone = list.GetClone();
  EXPECT_EQ(Slots(list), Slots(*clone));
  EXPECT_EQ(list.Arr64(), clone->Arr64());
  EXPECT_EQ(list.Arr64Count(), clone->Arr64Count());
  EXPECT_EQ("L", clone->Name);
  EXPECT_TRUE(clone->fSorted);
  clone->PutInt64(0, -9);
  EXPECT_EQ(-1, list.GetInt64(0));
}

// Add returns the index of the last value added, or -1 for an empty vector.
TEST(TList64, AppendingValues) {
  TList64 list = Make({-1, 2});
  EXPECT_EQ(3, list.Add(std::vector<int64_t>{5, kHandleValue}));
  EXPECT_EQ(-1, list.Add(std::vector<int64_t>{}));
  list.AppendFrom(list);
  EXPECT_EQ((std::vector<int64_t>{-1, 2, 5, kHandleValue, -1, 2, 5, kHandleValue}), Values(list));
  EXPECT_EQ(4, list.Arr64Count()) << "appended side values get entries of their own";
  // The appended -1 has its own entry, so overwriting it leaves index 0 unchanged.
  list.PutInt64(4, -7);
  EXPECT_EQ(-1, list.GetInt64(0));
}

// 9 at 0 and 2 gives 0, and -1 at 1 and 3 gives 1. An empty list returns INT64_MIN and INT64_MAX
// with index -1.
TEST(TList64, ExtremesScanBackwardsAndTieToTheLowestIndex) {
  const struct {
    std::vector<int64_t> values;
    int64_t largest;
    int largest_idx;
    int64_t smallest;
    int smallest_idx;
  } cases[] = {
      {{9, -1, 9, -1}, 9, 0, -1, 1},
      {{5, -1, kHandleValue, kHandleValue, INT64_MIN}, kHandleValue, 2, INT64_MIN, 4},
      {{}, INT64_MIN, -1, INT64_MAX, -1},
  };
  for (const auto& c : cases) {
    const TList64 list = Make(c.values);
    int idx = -99;
    EXPECT_EQ(c.largest, list.LargestInt64(idx));
    EXPECT_EQ(c.largest_idx, idx);
    EXPECT_EQ(c.smallest, list.SmallestInt64(idx));
    EXPECT_EQ(c.smallest_idx, idx);
  }
}

// max_items 2 lists two values and ends with "...". Hex shows negatives as 64-bit and others
// unpadded.
TEST(TList64, Texts) {
  const TList64 list = Make({1, -1, kHandleValue});
  EXPECT_EQ("1,-1,4026531840", list.AllInt64AsString(",", 10));
  EXPECT_EQ("1; -1; ...", list.AllInt64AsString("; ", 2));
  EXPECT_EQ("1,FFFFFFFFFFFFFFFF,F0000000", list.AllInt64AsHex(","));
  EXPECT_EQ(1, list.FirstItem());
  EXPECT_EQ(kHandleValue, list.LastItem());

  // The list is passed as a TList2 pointer, yet the text names TList64 and shows 64-bit values.
  const struct {
    const TList2* list;
    bool hex;
    int max_items;
    std::string text;
  } cases[] = {
      {&list, false, 10, "TList64 (3): 1 -1 4026531840"},
      {&list, true, 10, "TList64 (3): 1 FFFFFFFFFFFFFFFF F0000000"},
      {&list, false, 1, "TList64 (3): 1...(2 more)..."},
      {nullptr, true, 10, "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, TList64::GetInfoItems(c.list, c.hex, c.max_items));
}

// -1 and -3 take two entries of a capacity-4 array, so the used index range is 0..1.
TEST(TList64, DebugInfo) {
  TList64 list = Make({-1, 2, -3}, true);
  EXPECT_EQ("Name: L\nCount: 3\nSorted: True\nArr64: length 2, capacity 4, index range 0..1",
            list.DebugInfo());
  EXPECT_EQ("Name: \nCount: 0\nSorted: False\nArr64: length 0, capacity 0, index range none",
            TList64().DebugInfo());
}

// After the TList2 part come Arr64Capacity, Arr64Count and one int64 per used entry.
TEST(TList64, StreamFormCarriesSlotsAndSideArray) {
  TList64 list = Make({1, -1, kHandleValue, 7});
  TMemoryByteStream stream;
  list.SaveToStream(stream);
  EXPECT_EQ(TBytes()
                .I32(4)
                .U32s({1, 0xF0000000, 0xF0000001, 7})
                .I32(4)  // Arr64Capacity
                .I32(2)  // Arr64Count
                .I64(-1)
                .I64(kHandleValue)
                .Data(),
            stream.Data());

  stream.Seek(0);
  TList64 loaded("kept");
  // Loading clears fSorted even where the list was marked sorted, since the stream carries no
  // order.
  loaded.fSorted = true;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(Values(list), Values(loaded));
  EXPECT_EQ(4, loaded.Arr64Capacity());
  EXPECT_EQ(2, loaded.Arr64Count());
  EXPECT_EQ("kept", loaded.Name) << "the name is not part of the stream form";
  EXPECT_FALSE(loaded.fSorted);

  TMemoryByteStream small;
  Make({3}).SaveToStream(small);
  // A capacity of 0 is written alone, and reading it expects no count after it.
  EXPECT_EQ(TBytes().I32(1).U32(3).I32(0).Data(), small.Data()) << "no side array, no count";
  small.Seek(0);
  EXPECT_EQ((std::vector<int64_t>{3}), Values(*TList64::CreateFromStream(small)));
}

// The loaded capacity matches the saved one, so the next entry index continues at 2.
TEST(TList64, AStreamReadsBackHoweverOftenTheSideArrayGrew) {
  // Grown twice before any entry is used, once more after two: capacity far beyond the count.
  for (const int early_growths : {0, 2, 5}) {
    TList64 list;
    for (int g = 0; g < early_growths; ++g) list.GrowArr64();
    list.Add(-1);
    list.Add(kHandleValue);
    list.GrowArr64();
    list.Add(5);
    TMemoryByteStream stream;
    list.SaveToStream(stream);
    stream.Seek(0);
    TList64 loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(Values(list), Values(loaded)) << early_growths;
    EXPECT_EQ(list.Arr64Capacity(), loaded.Arr64Capacity()) << early_growths;
    EXPECT_EQ(2, loaded.Arr64Count()) << early_growths;
    // The loaded list goes on growing where the saved one stood.
    EXPECT_EQ(2, loaded.AddToArr64(-9)) << early_growths;
  }
}

TEST(TList64, AHugeDeclaredCapacityAllocatesOnlyTheStoredEntries) {
  // 2^28 entries would take 2 GB: the capacity is a number, not an allocation.
  TMemoryByteStream stream(
      TBytes().I32(1).U32(0xF0000000).I32(TList64::kMaxArr64).I32(1).I64(-1).Data());
  TList64 list;
  list.LoadFromStream(stream);
  EXPECT_EQ(TList64::kMaxArr64, list.Arr64Capacity());
  EXPECT_EQ(1u, list.Arr64().size());
  EXPECT_EQ(-1, list.GetInt64(0));
}

// Every case has slots holding handle 0xF0000000 and 5. 268435457 is one more than the 2^28
// handles from 0xF0000000 to 0xFFFFFFFF. Two entries need 16 bytes but 8 remain. An unsized stream
// fails on the short read even with a count of 200000000. The list must keep {-8,8}.
TEST(TList64, HostileStreamsFailCleanlyAndLeaveTheListAlone) {
  const auto slots = [] { return TBytes().I32(2).U32s({0xF0000000, 5}); };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool sized;
    std::string message;
  } cases[] = {
      {"no side header", slots().Data(), true, "Stream read error"},
      {"negative capacity", slots().I32(-4).Data(), true,
       "TList64.LoadFromStream: Invalid Arr64Capacity (-4)"},
      {"capacity beyond all handles", slots().I32(0x10000001).Data(), true,
       "TList64.LoadFromStream: Invalid Arr64Capacity (268435457)"},
      {"negative count", slots().I32(4).I32(-1).Data(), true,
       "TList64.LoadFromStream: Invalid Arr64Count (-1)"},
      {"count above capacity", slots().I32(4).I32(5).Data(), true,
       "TList64.LoadFromStream: Invalid Arr64Count (5)"},
      {"truncated values", slots().I32(4).I32(2).I64(-1).Data(), true,
       "TList64.LoadFromStream: Arr64Count 2 exceeds the 8 bytes left in the stream"},
      {"truncated values, unsized", slots().I32(4).I32(2).I64(-1).Data(), false,
       "Stream read error"},
      {"huge count, unsized", slots().I32(200000000).I32(200000000).I64(-1).Data(), false,
       "Stream read error"},
      {"truncated slots", TBytes().I32(2).U32(1).Data(), true,
       "TList64.LoadFromStream: Count 2 exceeds the 4 bytes left in the stream"},
  };
  for (const auto& c : cases) {
    TList64 list = Make({-8, 8});
    TMemoryByteStream sized(c.bytes);
    TUnsizedStream unsized(c.bytes);
    try {
      list.LoadFromStream(c.sized ? static_cast<TByteStream&>(sized) : unsized);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(c.message, e.Message()) << c.name;
    }
    EXPECT_EQ((std::vector<int64_t>{-8, 8}), Values(list)) << c.name;
  }
}

// Loading accepts handle 0xF0000003 with only one entry, and the fault surfaces only when that
// slot is read.
TEST(TList64, ADanglingHandleFromAStreamIsReportedWhenUsed) {
  TMemoryByteStream stream(
      TBytes().I32(2).U32s({0xF0000000, 0xF0000003}).I32(4).I32(1).I64(-6).Data());
  auto list = TList64::CreateFromStream(stream);
  EXPECT_EQ(-6, list->GetInt64(0));
  EXPECT_EQ("EListError: TList64.GetInt64: Int64 handle out of range",
            Error_Text([&] { list->GetInt64(1); }));
}

// The moved-from list reads as empty in both slots and entries, and it can take a list back by
// move assignment.
TEST(TList64, MovingLeavesTheSourceEmpty) {
  TList64 source = Make({-1, 2}, true);
  TList64 target(std::move(source));
  EXPECT_EQ((std::vector<int64_t>{-1, 2}), Values(target));
  EXPECT_TRUE(target.fSorted);
  EXPECT_EQ(0, source.Count());       // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(0, source.Arr64Count());  // NOLINT(bugprone-use-after-move)
  source = std::move(target);
  EXPECT_EQ((std::vector<int64_t>{-1, 2}), Values(source));
}

}  // namespace
}  // namespace quarvel
