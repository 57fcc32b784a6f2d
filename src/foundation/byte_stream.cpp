/*
 * Writes and reads integers as little-endian bytes through TByteStream's Write and Read, whatever
 * the host's byte order. On little-endian hosts the values pass through unchanged. On other hosts
 * each value is byte-swapped, on writing through a fixed stack block and on reading in place.
 * TMemoryByteStream keeps its bytes in a vector with a position, where writes overwrite or extend
 * the data and reads advance it. The array readers first ask the stream how much remains, so an
 * impossible count fails before anything is allocated.
 */
#include "foundation/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

// Values are converted in blocks of this many bytes so no write or read needs a heap buffer.
constexpr size_t kBlockBytes = 4096;

template <class T>
T Swap_Bytes(T value) {
  T result{};
  auto* from = reinterpret_cast<const uint8_t*>(&value);
  auto* to = reinterpret_cast<uint8_t*>(&result);
  for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
  return result;
}

template <class T>
void Write_Values(TByteStream& stream, const T* values, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count > 0) stream.Write(values, count * sizeof(T));
  } else {
    // 4096 bytes per Write, which holds 1024 uint32 or 512 int64 values.
    T block[kBlockBytes / sizeof(T)];
    while (count > 0) {
      const size_t n = count < std::size(block) ? count : std::size(block);
      for (size_t i = 0; i < n; ++i) block[i] = Swap_Bytes(values[i]);
      stream.Write(block, n * sizeof(T));
      values += n;
      count -= n;
    }
  }
}

template <class T>
void Read_Values(TByteStream& stream, T* values, size_t count) {
  if (count == 0) return;
  stream.Read(values, count * sizeof(T));
  if constexpr (std::endian::native != std::endian::little) {
    // The bytes are swapped in place after the raw read.
    for (size_t i = 0; i < count; ++i) values[i] = Swap_Bytes(values[i]);
  }
}

// Values read per step from a stream that cannot tell its size.
constexpr size_t kReadStepBytes = 64 * 1024;

template <class T>
std::vector<T> Read_Array(TByteStream& stream, size_t count) {
  std::vector<T> values;
  const int64_t remaining = stream.Remaining();
  // A negative Remaining() means the stream cannot tell its size.
  if (remaining >= 0) {
    // Dividing instead of multiplying means a huge count cannot overflow. For example, 10 bytes
    // left allow only 2 uint32 values.
    if (count > static_cast<uint64_t>(remaining) / sizeof(T)) throw EReadError("Stream read error");
    values.resize(count);
    Read_Values(stream, values.data(), count);
    return values;
  }
  // Without a known size, the vector grows one step of at most 64 KiB at a time, only as far as
  // the reads get, rather than by the whole count up front.
  for (size_t done = 0; done < count;) {
    const size_t step = std::min(count - done, kReadStepBytes / sizeof(T));
    values.resize(done + step);
    Read_Values(stream, values.data() + done, step);
    done += step;
  }
  return values;
}

}  // namespace

TByteStream::~TByteStream() = default;

void TMemoryByteStream::Write(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  // Writing inside the data overwrites it, and writing past the end grows the vector.
  if (fPosition + Count > fData.size()) fData.resize(fPosition + Count);
  std::memcpy(fData.data() + fPosition, Buffer, Count);
  fPosition += Count;
}

void TMemoryByteStream::Read(void* Buffer, size_t Count) {
  // The check is a subtraction so that a huge Count cannot make fPosition + Count wrap.
  if (Count > fData.size() - fPosition) throw EReadError("Stream read error");
  // A zero-count read succeeds even at the end and skips memcpy.
  if (Count == 0) return;
  std::memcpy(Buffer, fData.data() + fPosition, Count);
  fPosition += Count;
}

void Write_Int32(TByteStream& Stream, int32_t Value) {
  // Single values take the same byte-order path as arrays.
  Write_Values(Stream, &Value, 1);
}
void Write_Int64(TByteStream& Stream, int64_t Value) {
  Write_Values(Stream, &Value, 1);
}

int32_t Read_Int32(TByteStream& Stream) {
  int32_t value = 0;
  Read_Values(Stream, &value, 1);
  return value;
}

int64_t Read_Int64(TByteStream& Stream) {
  int64_t value = 0;
  Read_Values(Stream, &value, 1);
  return value;
}

void Write_UInt32s(TByteStream& Stream, const uint32_t* Values, size_t Count) {
  Write_Values(Stream, Values, Count);
}
void Read_UInt32s(TByteStream& Stream, uint32_t* Values, size_t Count) {
  Read_Values(Stream, Values, Count);
}
void Write_Int64s(TByteStream& Stream, const int64_t* Values, size_t Count) {
  Write_Values(Stream, Values, Count);
}
void Read_Int64s(TByteStream& Stream, int64_t* Values, size_t Count) {
  Read_Values(Stream, Values, Count);
}

std::vector<uint32_t> Read_UInt32_Array(TByteStream& Stream, size_t Count) {
  return Read_Array<uint32_t>(Stream, Count);
}
std::vector<int64_t> Read_Int64_Array(TByteStream& Stream, size_t Count) {
  return Read_Array<int64_t>(Stream, Count);
}

}  // namespace quarvel
