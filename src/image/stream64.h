// The stream every image format is read and written through: byte positions and sizes are
// 64-bit, and a stream may be spread over several segment files, which callers can list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// Open modes: the low four bits are the access, 0x40 shares the file with other openers and
// fmCreate makes a new, empty file. Linux has no share modes, so the sharing bits are accepted
// and ignored.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmAccessMask = 0x000F;

// The access part of a mode; read only when it is fmOpenRead whatever the sharing bits say.
inline uint16_t Mode_Access(uint16_t Mode) {
  return Mode & fmAccessMask;
}

enum class TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream64 {
 public:
  TStream64() = default;
  TStream64(const TStream64&) = delete;
  TStream64& operator=(const TStream64&) = delete;
  virtual ~TStream64();

  // Bytes actually transferred; a short count is how end of data and failures show.
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;

  // Bytes Offset .. Offset+Count-1 of Buffer; a range outside Buffer is a programming error.
  int32_t Read_Bytes(std::vector<uint8_t>& Buffer, int32_t Offset, int32_t Count);
  int32_t Write_Bytes(const std::vector<uint8_t>& Buffer, int32_t Offset, int32_t Count);
  // All Count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);

  // Size query and 32-bit forms kept for callers that think in 32 bits. Seek throws ERangeError
  // when the new position does not fit in 32 signed bits.
  int64_t Size() { return Size64(); }
  virtual void SetSize(int32_t NewSize);
  virtual int32_t Seek(int32_t Offset, uint16_t Origin);
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) {
    return Seek64(Offset, static_cast<uint16_t>(Origin));
  }

  // Does nothing here: a stream that can change its size says how.
  virtual void SetSize64(int64_t NewSize);
  virtual std::string GetSegmentName(int32_t Index) = 0;
  virtual int64_t GetSegmentSize(int32_t Index) = 0;
  virtual std::string Info();
  virtual int32_t Segment_Count();
  // Rereads whatever may have changed underneath (nothing here).
  virtual void Update();
  // Writes out whatever is buffered (nothing here).
  virtual void Flush();
  // Origin 0 from the start, 1 from the position, 2 from the end; positions beyond the end are
  // allowed. An unknown origin or a negative (or unrepresentable) result gives -1 and puts the
  // position at 0.
  virtual int64_t Seek64(int64_t Offset, uint16_t Origin);

  int64_t Position64() { return Seek64(0, 1); }
  void Set_Position64(int64_t Value) { Seek64(Value, 0); }
  // The end as Seek64 sees it; the position is left where it was.
  int64_t Size64();
  void Set_Size64(int64_t Value) { SetSize64(Value); }
  bool ReadOnly() const { return fReadOnly; }

 protected:
  int64_t fPos64 = 0;
  int64_t fSize64 = 0;
  bool fReadOnly = false;
};

}  // namespace quarvel
