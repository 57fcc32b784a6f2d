// Feeds arbitrary bytes to the binary stream forms of TList2 and TList64, through a stream that
// knows its size and one that does not, and uses whatever loads as the program uses its lists:
// values and extremes, sorting and duplicate removal, search, cloning, appending, the text and
// information forms, the bit array, and the list written again in its stream form and in every
// XML encoding, which must read back unchanged. A stream may hold several lists back to back
// (as a file that saves several lists does); they are read in turn, alternating TList64 and
// TList2, until one fails, and appended to each other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/exceptions.h"
#include "foundation/list64.h"

namespace {

using namespace quarvel;

class TUnsizedStream : public TByteStream {
 public:
  explicit TUnsizedStream(std::vector<uint8_t> data) : fInner(std::move(data)) {}
  void Write(const void* buffer, size_t count) override { fInner.Write(buffer, count); }
  void Read(void* buffer, size_t count) override { fInner.Read(buffer, count); }

 private:
  TMemoryByteStream fInner;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kEncodings[] = {"STRING", "HEX", "BASE64", "CBASE64", "AUTO"};
// Lists read from one stream, at most; a longer chain only repeats the same work.
constexpr int kMaxLists = 8;

std::vector<uint32_t> Slots(const TList2& list) {
  std::vector<uint32_t> slots;
  for (int i = 0; i < list.Count(); ++i) slots.push_back(list.Get(i));
  return slots;
}

// Throws EListError when a slot holds a handle outside the side array.
std::vector<int64_t> Values(const TList64& list) {
  std::vector<int64_t> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetInt64(i));
  return values;
}

void Check_Stream_Round_Trip(const TList2& list) {
  TMemoryByteStream out;
  list.SaveToStream(out);
  TMemoryByteStream in(out.Data());
  const auto back = TList2::CreateFromStream(in);
  Check(back && Slots(*back) == Slots(list));
}

void Check_Stream_Round_Trip(const TList64& list) {
  TMemoryByteStream out;
  list.SaveToStream(out);
  TMemoryByteStream in(out.Data());
  TList64 back;
  back.LoadFromStream(in);
  Check(Slots(back) == Slots(list) && back.Arr64() == list.Arr64() &&
        back.Arr64Capacity() == list.Arr64Capacity());
}

// Pick chooses the XML encoding the list is written in: each costs a document written and
// parsed, too much to do all of them for every list.
void Use(TList2& list, size_t Pick) {
  Check_Stream_Round_Trip(list);
  const std::vector<uint32_t> slots = Slots(list);
  const char* encoding = kEncodings[Pick % std::size(kEncodings)];
  const auto back = TList2::CreateFromXmlText(list.ToXml(encoding, ","));
  Check(back && Slots(*back) == slots);
  (void)list.GetInfoItems(false, 20);
  (void)list.GetInfoItems(true, 3);
  (void)list.AllNativeIntAsString(";");
  (void)list.AllNativeIntAsHex(",");
  int idx = 0;
  if (!slots.empty()) {
    const uint32_t largest = list.LargestNativeUInt(idx);
    Check(largest == *std::max_element(slots.begin(), slots.end()) && list.Get(idx) == largest);
    const uint32_t smallest = list.SmallestNativeUInt(idx);
    Check(smallest == *std::min_element(slots.begin(), slots.end()) && list.Get(idx) == smallest);
    (void)list.LargestNativeInt(idx);
    (void)list.SmallestNativeInt(idx);
  }
  // Runs of equal neighbours become one slot.
  const auto unique = list.GetCloneWithoutDuplicates();
  std::vector<uint32_t> runs = slots;
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  Check(unique && Slots(*unique) == runs);
  const auto clone = list.GetClone();
  Check(clone && Slots(*clone) == slots);
  // The list as a bit array, as the bad-sector and selection maps keep one.
  try {
    const int bits = list.BitCount();
    for (int i = 0; i < bits && i < 4096; ++i) list.GetBit(i);
  } catch (const EListError&) {
  }
}

void Use(TList64& list, size_t Pick) {
  std::vector<int64_t> values;
  try {
    values = Values(list);
  } catch (const EListError&) {
    return;  // a handle outside the side array: the list refuses to be read
  }
  Check_Stream_Round_Trip(list);
  const char* encoding = kEncodings[Pick % std::size(kEncodings)];
  const auto back = TList64::CreateFromXmlText(list.ToXml(encoding, ";"));
  Check(back && Values(*back) == values && back->fSorted == list.fSorted);
  (void)list.GetInfoItems(false, 20);
  (void)list.GetInfoItems(true, 3);
  (void)list.AllInt64AsString(",", 50);
  (void)list.AllInt64AsHex(";");
  (void)list.DebugInfo();
  int idx = 0;
  if (!values.empty()) {
    Check(list.LargestInt64(idx) == *std::max_element(values.begin(), values.end()));
    Check(list.SmallestInt64(idx) == *std::min_element(values.begin(), values.end()));
  }
  const auto clone = list.GetClone();
  Check(clone && Values(*clone) == values);
  // Duplicates are removed from a sorted list only.
  const auto sorted = list.GetClone();
  sorted->Sort_By_Int64();
  const auto unique = sorted->GetCloneWithoutDuplicates();
  const std::set<int64_t> distinct(values.begin(), values.end());
  Check(unique && Values(*unique) == std::vector<int64_t>(distinct.begin(), distinct.end()));
  for (int64_t v : distinct) Check(unique->FindFirstInt64(v, idx) && unique->GetInt64(idx) == v);
  for (int perc : {0, 50, 100}) (void)unique->Median(perc, 0);
  // Appending a list to itself, then sorting the doubled list and removing the duplicates,
  // gives the same values as before.
  clone->AppendFrom(*clone);
  Check(clone->Count() == 2 * list.Count());
  clone->Sort_By_Int64_and_Remove_Duplicates();
  Check(Values(*clone) == Values(*unique));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    // A stream that cannot tell its size loads the same list as one that can.
    TUnsizedStream unknown(bytes);
    TList64 list;
    list.LoadFromStream(unknown);
    TMemoryByteStream known(bytes);
    TList64 same;
    same.LoadFromStream(known);
    Check(Slots(list) == Slots(same) && list.Arr64() == same.Arr64());
  } catch (const EReadError&) {
  }
  try {
    TMemoryByteStream whole(bytes);
    auto list = TList2::CreateFromStream(whole);
    Use(*list, size);
  } catch (const EReadError&) {
  } catch (const EListError&) {
  }
  // The lists one after the other, each appended to the first of its kind.
  TMemoryByteStream stream(bytes);
  std::unique_ptr<TList64> first64;
  std::unique_ptr<TList2> first2;
  try {
    for (int n = 0; n < kMaxLists; ++n) {
      if (n % 2 == 0) {
        auto list = TList64::CreateFromStream(stream);
        Use(*list, static_cast<size_t>(n / 2));
        if (!first64) {
          first64 = std::move(list);
          continue;
        }
        try {
          first64->AppendFrom(*list);
        } catch (const EListError&) {
        }
      } else {
        auto list = TList2::CreateFromStream(stream);
        Use(*list, static_cast<size_t>(n / 2 + 1));
        if (!first2) {
          first2 = std::move(list);
          continue;
        }
        first2->AppendFrom(*list);
      }
    }
  } catch (const EReadError&) {
  } catch (const EListError&) {
  }
  if (first64) Use(*first64, 4);
  if (first2) Use(*first2, 3);
  return 0;
}
