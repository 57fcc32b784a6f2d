// Feeds arbitrary bytes to the binary stream forms of TList2 and TList64, through a stream that
// knows its size and one that does not, and uses whatever loads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/exceptions.h"
#include "foundation/list64.h"

namespace {

class TUnsizedStream : public quarvel::TByteStream {
 public:
  explicit TUnsizedStream(std::vector<uint8_t> data) : fInner(std::move(data)) {}
  void Write(const void* buffer, size_t count) override { fInner.Write(buffer, count); }
  void Read(void* buffer, size_t count) override { fInner.Read(buffer, count); }

 private:
  quarvel::TMemoryByteStream fInner;
};

void Use(quarvel::TList64& list) {
  try {
    for (int i = 0; i < list.Count(); ++i) list.GetInt64(i);
  } catch (const quarvel::EListError&) {
  }
  try {
    list.Sort_By_Int64_and_Remove_Duplicates();
    int idx = 0;
    list.FindFirstInt64(12345, idx);
    list.Median(50, 0);
    quarvel::TMemoryByteStream out;
    list.SaveToStream(out);
  } catch (const quarvel::EListError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (int sized = 0; sized < 2; ++sized) {
    quarvel::TMemoryByteStream known(bytes);
    TUnsizedStream unknown(bytes);
    quarvel::TByteStream& stream = sized ? static_cast<quarvel::TByteStream&>(known) : unknown;
    try {
      quarvel::TList64 list;
      list.LoadFromStream(stream);
      Use(list);
    } catch (const quarvel::EReadError&) {
    }
  }
  try {
    quarvel::TMemoryByteStream stream(bytes);
    auto list = quarvel::TList2::CreateFromStream(stream);
    for (int i = 0; i < list->BitCount() && i < 4096; ++i) list->GetBit(i);
  } catch (const quarvel::EReadError&) {
  } catch (const quarvel::EListError&) {
  }
  return 0;
}
