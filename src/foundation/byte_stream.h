// The least the lists need of a stream: write bytes, read exactly the bytes asked for, and say
// how many bytes are left when the stream knows. Everything stored through it is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvel {

class TByteStream {
 public:
  virtual ~TByteStream();
  virtual void Write(const void* Buffer, size_t Count) = 0;
  // Reads exactly Count bytes or throws EReadError("Stream read error").
  virtual void Read(void* Buffer, size_t Count) = 0;
  // Bytes left to read, or -1 when the stream cannot tell (readers then must not trust counts
  // they read and have to grow their buffers as data actually arrives).
  virtual int64_t Remaining() const { return -1; }
};

// A stream over a byte vector; writes overwrite at the position and extend the vector.
class TMemoryByteStream : public TByteStream {
 public:
  TMemoryByteStream() = default;
  explicit TMemoryByteStream(std::vector<uint8_t> Data) : fData(std::move(Data)) {}

  void Write(const void* Buffer, size_t Count) override;
  // A short read throws before touching Buffer and leaves the position where it was.
  void Read(void* Buffer, size_t Count) override;
  int64_t Remaining() const override { return static_cast<int64_t>(fData.size() - fPosition); }

  const std::vector<uint8_t>& Data() const { return fData; }
  size_t Position() const { return fPosition; }
  // Positions beyond the end are clamped to the end.
  void Seek(size_t Position) { fPosition = Position < fData.size() ? Position : fData.size(); }

 private:
  std::vector<uint8_t> fData;
  size_t fPosition = 0;
};

void Write_Int32(TByteStream& Stream, int32_t Value);
void Write_Int64(TByteStream& Stream, int64_t Value);
int32_t Read_Int32(TByteStream& Stream);
int64_t Read_Int64(TByteStream& Stream);

// Bulk forms for arrays of 32- and 64-bit values.
void Write_UInt32s(TByteStream& Stream, const uint32_t* Values, size_t Count);
void Read_UInt32s(TByteStream& Stream, uint32_t* Values, size_t Count);
void Write_Int64s(TByteStream& Stream, const int64_t* Values, size_t Count);
void Read_Int64s(TByteStream& Stream, int64_t* Values, size_t Count);

// Reads Count values into a new array. When the stream cannot tell its size the array grows
// step by step as data arrives, so a corrupt Count fails with EReadError after allocating
// little more than the stream really held.
std::vector<uint32_t> Read_UInt32_Array(TByteStream& Stream, size_t Count);
std::vector<int64_t> Read_Int64_Array(TByteStream& Stream, size_t Count);

}  // namespace quarvel
