/*
 * Implements the parts of TStream64 that derived streams share: buffer-range checks,
 * all-or-nothing transfers, 32-bit forms of seek and size, and a Seek64 that keeps fPos64 between
 * 0 and the int64 maximum, from which Size64 is derived.
 */
#include "image/stream64.h"

#include <limits>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

// Offset plus count is summed in 64 bits so that it cannot wrap. Example: size 10, offset 4: count
// 6 fits, count 7 does not.
bool Fits_Buffer(size_t size, int32_t offset, int32_t count) {
  return offset >= 0 && count >= 0 && static_cast<uint64_t>(offset) + count <= size;
}

}  // namespace

TStream64::~TStream64() = default;

int32_t TStream64::Read_Bytes(std::vector<uint8_t>& Buffer, int32_t Offset, int32_t Count) {
  Assert(Fits_Buffer(Buffer.size(), Offset, Count), "TStream64.Read: range outside the buffer",
         "stream64", __LINE__);
  // A zero count returns before Read, so the data pointer of an empty buffer is never passed on.
  return Count == 0 ? 0 : Read(Buffer.data() + Offset, Count);
}

int32_t TStream64::Write_Bytes(const std::vector<uint8_t>& Buffer, int32_t Offset, int32_t Count) {
  Assert(Fits_Buffer(Buffer.size(), Offset, Count), "TStream64.Write: range outside the buffer",
         "stream64", __LINE__);
  return Count == 0 ? 0 : Write(Buffer.data() + Offset, Count);
}

void TStream64::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream64::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

void TStream64::SetSize(int32_t NewSize) {
  SetSize64(NewSize);
}

int32_t TStream64::Seek(int32_t Offset, uint16_t Origin) {
  const int64_t result = Seek64(Offset, Origin);
  // Example: a position of 3000000000 is valid for Seek64 but makes Seek throw, after Seek64 has
  // already run.
  if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
    throw ERangeError("Range check error");
  return static_cast<int32_t>(result);
}

void TStream64::SetSize64(int64_t) {}

std::string TStream64::Info() {
  return "Abstract TStream64";
}

int32_t TStream64::Segment_Count() {
  return 1;
}

void TStream64::Update() {}

void TStream64::Flush() {}

int64_t TStream64::Seek64(int64_t Offset, uint16_t Origin) {
  int64_t base;
  switch (Origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = fPos64;
      break;
    case 2:
      base = fSize64;
      break;
    default:
      fPos64 = 0;
      return -1;
  }
  int64_t result;
  // Example: position 100 and Seek64(-150, 1) give -50, so the result is -1 and the position
  // becomes 0.
  if (__builtin_add_overflow(base, Offset, &result) || result < 0) {
    fPos64 = 0;
    return -1;
  }
  fPos64 = result;
  return result;
}

int64_t TStream64::Size64() {
  // Uses the virtual Seek64, so the end is the one a derived stream reports; the saved position is
  // restored afterwards.
  const int64_t saved = Seek64(0, 1);
  const int64_t size = Seek64(0, 2);
  Seek64(saved, 0);
  return size;
}

}  // namespace quarvel
