/*
 * Tests TList2, a growable list of 32-bit slots that also serves as a bit array, and TPtrList2,
 * which holds pointers and can free what they point to. Slots(...) from the fixtures is the
 * reference view of the raw slots. List_Error_Text turns an expected EListError into its message.
 * TTracked counts destructions and can remove itself from its list while being deleted, which
 * tests that list operations survive that re-entry.
 */
#include "foundation/list2.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/list_contents.h"
#include "fixtures/stream_bytes.h"
#include "foundation/exceptions.h"
#include "foundation/ptr_list2.h"

namespace quarvel {
namespace {

using testing::Slots;

using testing::TBytes;
using testing::TUnsizedStream;

TList2 Make(std::initializer_list<int32_t> values) {
  TList2 list;
  for (int32_t v : values) list.Add(v);
  return list;
}

// Any other exception type propagates and fails the test. A call that throws nothing yields a text
// no real message matches.
std::string List_Error_Text(const std::function<void()>& action) {
  try {
    action();
  } catch (const EListError& e) {
    return e.Message();
  }
  return "no EListError";
}

// 0x100000005 keeps 5, -2LL and uint32 0xFFFFFFFE share one slot value, and short -3 sign-extends
// to 0xFFFFFFFD. Add returns the new index.
TEST(TList2, AddKeepsTheLow32BitsOfEveryIntegerType) {
  TList2 list;
  EXPECT_EQ(0, list.Add(int32_t{-1}));
  list.Add(uint32_t{0xFFFFFFFE});
  list.Add(int64_t{0x100000005});
  list.Add(-2LL);
  list.Add(uint64_t{0xABCDEF0123456789});
  EXPECT_EQ(5, list.Add(short{-3}));
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFE, 5, 0xFFFFFFFE, 0x23456789, 0xFFFFFFFD}),
            Slots(list));
  EXPECT_EQ(-1, list.GetNativeInt(0));
  EXPECT_EQ(0xFFFFFFFFu, list.GetNativeUInt(0));
}

// Insert at index 4 fails on three items because Insert accepts at most Count. First on an empty
// list reports index 0 and Last reports Count-1, which is -1. A capacity below the count is
// refused.
TEST(TList2, IndexFaultsAreListErrorsNamingTheIndex) {
  TList2 list = Make({10, 20, 30});
  const struct {
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {[&] { list.Get(3); }, "List index out of bounds (3)"},
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.PutNativeInt(3, 1); }, "List index out of bounds (3)"},
      {[&] { list.Delete(5); }, "List index out of bounds (5)"},
      {[&] { list.Insert(4, 1u); }, "List index out of bounds (4)"},
      {[&] { list.Exchange(0, 3); }, "List index out of bounds (3)"},
      {[&] { list.Move(0, 7); }, "List index out of bounds (7)"},
      {[&] { TList2().First(); }, "List index out of bounds (0)"},
      {[&] { TList2().Last(); }, "List index out of bounds (-1)"},
      {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
      {[&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, List_Error_Text(c.action));
  EXPECT_EQ((std::vector<uint32_t>{10, 20, 30}), Slots(list)) << "a failed call changes nothing";
}

// The growth step is 4 up to 12, then 16 up to 76, then a quarter with integer division: 76+19=95,
// 95+23=118 and 118+29=147.
TEST(TList2, CapacityGrowsBy4Then16ThenAQuarter) {
  TList2 list;
  std::vector<int> capacities;
  for (int i = 0; i < 120; ++i) {
    list.Add(i);
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_EQ((std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}), capacities);
}

// Trace: {9,1,2,3,4}, then {9,1,2,3,4,8}, then Delete(2) gives {9,1,3,4,8}, then Move takes 9 out
// and puts it back at index 3. Remove returns the index the value had.
TEST(TList2, InsertDeleteMoveAndSearchByValue) {
  TList2 list = Make({1, 2, 3, 4});
  list.Insert(0, 9u);
  list.Insert(5, 8u);
  list.Delete(2);
  list.Move(0, 3);
  EXPECT_EQ((std::vector<uint32_t>{1, 3, 4, 9, 8}), Slots(list));
  EXPECT_EQ(3, list.IndexOf(9u));
  EXPECT_EQ(-1, list.IndexOf(2u));
  EXPECT_EQ(1, list.Remove(3u));
  EXPECT_EQ(4, list.Count());
  EXPECT_EQ(0, TList2::GetCount(nullptr));
  EXPECT_EQ(4, TList2::GetCount(&list));
  list.SetCount(6);
  EXPECT_EQ((std::vector<uint32_t>{1, 4, 9, 8, 0, 0}), Slots(list)) << "new slots are zero";
}

// The five 5s start at index 2. A missing value reports where it would be inserted: 6 goes before
// 7 at 5, and 8 goes at Count, 6. In unsigned order 0x80000000 is the largest, so it sits last at
// index 2.
TEST(TList2, BinarySearchFindsTheFirstMatchOrTheInsertionPoint) {
  const TList2 signed_list = Make({-5, 1, 5, 5, 5, 7});
  const TList2 unsigned_list = Make({1, 5, static_cast<int32_t>(0x80000000u)});
  const struct {
    const TList2* list;
    bool is_signed;
    int64_t item;
    bool found;
    int idx;
  } cases[] = {
      {&signed_list, true, 5, true, 2},
      {&signed_list, true, 6, false, 5},
      {&signed_list, true, -5, true, 0},
      {&signed_list, true, -6, false, 0},
      {&signed_list, true, 8, false, 6},
      {&signed_list, true, 7, true, 5},
      {&unsigned_list, false, 0x80000000, true, 2},  // above every signed value
      {&unsigned_list, false, 6, false, 2},
  };
  for (const auto& c : cases) {
    int idx = -99;
    const bool found = c.is_signed
                           ? c.list->FindFirstNativeInt(static_cast<int32_t>(c.item), idx)
                           : c.list->FindFirstNativeUInt(static_cast<uint32_t>(c.item), idx);
    EXPECT_EQ(c.found, found) << c.item;
    EXPECT_EQ(c.idx, idx) << c.item;
  }
  int idx = -99;
  EXPECT_FALSE(TList2().FindFirstNativeInt(3, idx));
  EXPECT_EQ(0, idx);

  // A caller's order: descending.
  const TList2 descending = Make({9, 7, 7, 3});
  // The comparison returns negative, zero or positive. With this descending order, 5 would be
  // inserted before 3, at index 3.
  auto desc = [](uint32_t a, uint32_t b) { return a > b ? -1 : a < b ? 1 : 0; };
  EXPECT_TRUE(descending.FindFirst(7u, idx, desc));
  EXPECT_EQ(1, idx);
  EXPECT_FALSE(descending.FindFirst(5u, idx, desc));
  EXPECT_EQ(3, idx);
}

TEST(TList2, SortUsesTheCallersComparison) {
  TList2 list = Make({3, -1, 2});
  list.Sort([](uint32_t a, uint32_t b) {
    const auto x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
  EXPECT_EQ("-1,2,3", list.AllNativeIntAsString(","));
}

TEST(TList2, ClonesAppendAndInitialize) {
  TList2 list = Make({1, 1, 2, 1, 3, 3});
  // Only adjacent repeats are dropped, so the third 1 survives between 2 and 3.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 1, 3}), Slots(*list.GetCloneWithoutDuplicates()));
  auto clone = list.GetClone();
  clone->PutNativeInt(0, 42);
  EXPECT_EQ(1, list.GetNativeInt(0)) << "a clone is independent";
  // Appending the list to itself copies its six original slots once, giving twelve.
  list.AppendFrom(list);
  EXPECT_EQ(12, list.Count());
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 2, 1, 3, 3, 1, 1, 2, 1, 3, 3}), Slots(list));
  list.InitializeAll(7);
  EXPECT_EQ(std::vector<uint32_t>(12, 7), Slots(list));
}

// Ties resolve to the lowest index: 7 at 2 rather than 3, and -1 at 1 rather than 4. The unsigned
// view reads -1 as 0xFFFFFFFF.
TEST(TList2, ExtremesTieToTheLowestIndex) {
  const TList2 list = Make({3, -1, 7, 7, -1});
  int idx = -99;
  EXPECT_EQ(7, list.LargestNativeInt(idx));
  EXPECT_EQ(2, idx);
  EXPECT_EQ(-1, list.SmallestNativeInt(idx));
  EXPECT_EQ(1, idx);
  EXPECT_EQ(0xFFFFFFFFu, list.LargestNativeUInt(idx)) << "-1 is the largest unsigned value";
  EXPECT_EQ(1, idx);
  EXPECT_EQ(3u, list.SmallestNativeUInt(idx));
  EXPECT_EQ(0, idx);

  // An empty list returns the opposite extreme of each range, with index -1.
  const TList2 empty;
  EXPECT_EQ(INT32_MIN, empty.LargestNativeInt(idx));
  EXPECT_EQ(-1, idx);
  EXPECT_EQ(INT32_MAX, empty.SmallestNativeInt(idx));
  EXPECT_EQ(0u, empty.LargestNativeUInt(idx));
  EXPECT_EQ(UINT32_MAX, empty.SmallestNativeUInt(idx));
  EXPECT_EQ(-1, idx);
}

// Hex is uppercase and unpadded, with -1 as eight Fs.
TEST(TList2, TextsOfTheValues) {
  TList2 list = Make({1, -1, 255});
  EXPECT_EQ("1, -1, 255", list.AllNativeIntAsString(", "));
  EXPECT_EQ("1;FFFFFFFF;FF", list.AllNativeIntAsHex(";"));
  EXPECT_EQ("-1", list.GetNativeIntString(1));
  list.PutNativeIntString(0, "-2147483648");
  EXPECT_EQ(INT32_MIN, list.GetNativeInt(0));
  // Parsing is strict. An empty text, trailing letters, a leading space, a value above INT32_MAX
  // and a 0x prefix are all refused, and the slot keeps INT32_MIN.
  for (const char* bad : {"", "12a", " 5", "2147483648", "0x10"}) {
    EXPECT_THROW(list.PutNativeIntString(0, bad), EConvertError) << bad;
  }
  EXPECT_EQ(INT32_MIN, list.GetNativeInt(0));
}

// The count is printed in the chosen base, so twenty items in hex read "(14)". Items beyond
// max_items are summarised as "...(n more)...", and a null list reads "nil".
TEST(TList2, InfoItems) {
  const TList2 list = Make({1, -1, 255});
  TList2 twenty;
  for (int i = 0; i < 20; ++i) twenty.Add(i);
  const struct {
    const TList2* list;
    bool hex;
    int max_items;
    std::string text;
  } cases[] = {
      {&list, false, 10, "TList2 (3): 1 -1 255"},
      {&list, true, 10, "TList2 (3): 1 FFFFFFFF FF"},
      {&list, false, 2, "TList2 (3): 1 -1...(1 more)..."},
      {&list, false, 0, "TList2 (3):...(3 more)..."},
      {&twenty, true, 1, "TList2 (14): 0...(19 more)..."},
      {nullptr, false, 10, "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, TList2::GetInfoItems(c.list, c.hex, c.max_items));
  EXPECT_EQ("TList2 (0):", TList2().GetInfoItems(false, 5));
}

// The stream holds a 32-bit count followed by one little-endian 32-bit value per slot. Loading
// reads exactly that much.
TEST(TList2, StreamFormIsCountThenLittleEndianSlots) {
  TList2 list = Make({1, -2, 0x12345678});
  TMemoryByteStream stream;
  list.SaveToStream(stream);
  EXPECT_EQ(TBytes().I32(3).U32s({1, 0xFFFFFFFE, 0x12345678}).Data(), stream.Data());

  stream.Seek(0);
  auto loaded = TList2::CreateFromStream(stream);
  EXPECT_EQ(Slots(list), Slots(*loaded));
  EXPECT_EQ(0, stream.Remaining());

  TMemoryByteStream empty_stream;
  TList2().SaveToStream(empty_stream);
  empty_stream.Seek(0);
  EXPECT_EQ(0, TList2::CreateFromStream(empty_stream)->Count());
}

// A sized stream lets the loader check the count against the bytes left, so 3 slots needing 12
// bytes against 8 is named. An unsized stream only fails at the short read. A count of 2147483647
// is refused as invalid before any size check. Every case must leave {4,5} in place.
TEST(TList2, HostileStreamsFailCleanlyAndLeaveTheListAlone) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool sized;
    std::string message;
  } cases[] = {
      {"short count", {1, 0}, true, "Stream read error"},
      {"truncated slots", TBytes().I32(3).U32s({1, 2}).Data(), true,
       "TList2.LoadFromStream: Count 3 exceeds the 8 bytes left in the stream"},
      {"truncated slots, unsized", TBytes().I32(3).U32s({1, 2}).Data(), false, "Stream read error"},
      {"negative count", TBytes().I32(-1).Data(), true,
       "TList2.LoadFromStream: Invalid count (-1)"},
      {"huge count", TBytes().I32(0x7FFFFFFF).U32(1).Data(), true,
       "TList2.LoadFromStream: Invalid count (2147483647)"},
      {"large count", TBytes().I32(100000000).U32(1).Data(), true,
       "TList2.LoadFromStream: Count 100000000 exceeds the 4 bytes left in the stream"},
      {"large count, unsized", TBytes().I32(100000000).U32(1).Data(), false, "Stream read error"},
  };
  for (const auto& c : cases) {
    TList2 list = Make({4, 5});
    TMemoryByteStream sized(c.bytes);
    TUnsizedStream unsized(c.bytes);
    try {
      list.LoadFromStream(c.sized ? static_cast<TByteStream&>(sized) : unsized);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(c.message, e.Message()) << c.name;
    }
    EXPECT_EQ((std::vector<uint32_t>{4, 5}), Slots(list)) << c.name;
  }
}

// Slot 0 holds the bit count, followed by ceil(count/32) words. For 40 bits that is 3 slots. Bits
// 0 and 31 make 0x80000001, and bits 32 and 39 become bits 0 and 7 of the next word, 0x81.
TEST(TList2, BitArrayLayout) {
  TList2 bits;
  bits.PutBitCount(40);
  EXPECT_EQ(3, bits.Count());
  EXPECT_EQ(40, bits.BitCount());
  for (int i : {0, 31, 32, 39}) bits.PutBit(i, true);
  EXPECT_EQ((std::vector<uint32_t>{40, 0x80000001, 0x81}), Slots(bits));
  EXPECT_TRUE(bits.GetBit(32));
  EXPECT_FALSE(bits.GetBit(33));
  bits.PutBit(31, false);
  EXPECT_EQ(1u, bits.GetNativeUInt(1));
  bits.ClearAllBits();
  EXPECT_EQ((std::vector<uint32_t>{40, 0, 0}), Slots(bits));

  // 32 bits fill exactly one word, and 0 bits need only the count slot.
  TList2 exact;
  exact.PutBitCount(32);
  EXPECT_EQ(2, exact.Count());
  TList2 none;
  none.PutBitCount(0);
  EXPECT_EQ(1, none.Count());
}

// Shrinking to 35 keeps two words but clears bit 39 inside the second, and drops the word with bit
// 69. Growing back brings neither back.
TEST(TList2, BitsDroppedByShrinkingStayClearWhenGrowingAgain) {
  TList2 bits;
  bits.PutBitCount(70);
  for (int i : {3, 33, 39, 69}) bits.PutBit(i, true);
  bits.PutBitCount(35);
  bits.PutBitCount(70);
  EXPECT_TRUE(bits.GetBit(3));
  EXPECT_TRUE(bits.GetBit(33));
  EXPECT_FALSE(bits.GetBit(39));
  EXPECT_FALSE(bits.GetBit(69));
}

TEST(TList2, BitIndexOutOfRange) {
  TList2 bits;
  bits.PutBitCount(40);
  TList2 empty;
  // Bit access is checked against the words the list actually holds, not only against the count in
  // slot 0.
  TList2 inconsistent = Make({100});  // claims 100 bits but holds no bit slots
  const std::function<void()> faults[] = {
      [&] { bits.GetBit(40); }, [&] { bits.GetBit(-1); },        [&] { bits.PutBit(40, true); },
      [&] { empty.GetBit(0); }, [&] { empty.PutBit(0, false); }, [&] { inconsistent.GetBit(5); },
  };
  // PutBit reports with the same GetBit text.
  for (const auto& fault : faults)
    EXPECT_EQ("TList2.GetBit: Index out of range", List_Error_Text(fault));
  EXPECT_THROW(bits.PutBitCount(-1), EListError);
  EXPECT_EQ(0, empty.BitCount());
}

// Objects that count their destruction and may unregister themselves from a list.
struct TTracked {
  explicit TTracked(int* deaths, TPtrList2<TTracked>* owner = nullptr)
      : deaths(deaths), owner(owner) {}
  // Removing itself from the owner re-enters the list during DeleteWithObject or Finish_Items.
  ~TTracked() {
    ++*deaths;
    if (owner) owner->Remove(this);
  }
  int* deaths;
  TPtrList2<TTracked>* owner;
};

// DeleteWithObject destroys the object and closes the gap, so b moves to index 1. Finish_Items
// destroys the rest and nulls the slots but keeps the count. Null slots are skipped.
TEST(TPtrList2, DeleteWithObjectAndFinishItemsFreeTheObjects) {
  int deaths = 0;
  TPtrList2<TTracked> list;
  auto* a = new TTracked(&deaths);
  auto* b = new TTracked(&deaths);
  list.Add(a);
  list.Add(nullptr);
  list.Add(b);
  list.DeleteWithObject(0);
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(b, list.Get(1));
  list.Finish_Items();
  EXPECT_EQ(2, deaths);
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(nullptr, list.Get(1));
  EXPECT_THROW(list.DeleteWithObject(2), EListError);
}

// When a's destructor already removed its slot, DeleteWithObject must not remove another one, so b
// stays at index 0.
TEST(TPtrList2, AnObjectThatUnregistersItselfDoesNotTakeItsNeighbourAlong) {
  int deaths = 0;
  TPtrList2<TTracked> list;
  auto* a = new TTracked(&deaths, &list);
  auto* b = new TTracked(&deaths, &list);
  list.Add(a);
  list.Add(b);
  list.DeleteWithObject(0);
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ(b, list.Get(0));
  list.Finish_Items();
  EXPECT_EQ(2, deaths);
}

// FreeMem_Items frees each block and nulls its slot. FreeMem_and_Finish also frees the new block,
// destroys the list and resets the pointer. The second call is made on a null pointer.
TEST(TPtrList2, FreeMemItemsAndFinish) {
  auto list = std::make_unique<TPtrList2<void>>();
  list->Add(std::malloc(16));
  list->Add(nullptr);
  list->Add(std::malloc(32));
  list->FreeMem_Items();
  EXPECT_EQ(nullptr, list->Get(0));
  EXPECT_EQ(nullptr, list->Get(2));
  list->Add(std::malloc(8));
  TPtrList2<void>::FreeMem_and_Finish(list);  // the sanitizer reports any block left behind
  EXPECT_EQ(nullptr, list);
  TPtrList2<void>::FreeMem_and_Finish(list);
}

// Pointers print as hex addresses and null prints as 0, so the hex flag changes nothing here.
TEST(TPtrList2, InfoItemsShowAddresses) {
  int x = 0;
  TPtrList2<int> list;
  list.Add(&x);
  list.Add(nullptr);
  EXPECT_EQ(Format("TPtrList2 (2): %x 0", {reinterpret_cast<uintptr_t>(&x)}),
            list.GetInfoItems(false, 5));
  EXPECT_EQ("TPtrList2 (2):...(2 more)...", list.GetInfoItems(true, 0));
}

}  // namespace
}  // namespace quarvel
