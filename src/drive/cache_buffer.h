// One buffer of the sector cache: a run of consecutive sectors filled by one device read, with
// a state per sector (stale, valid or changed, and the error of its last transfer).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drive/drive_types.h"

namespace quarvel {

class TLowLevelDrive;

// Who decides about a sector that carries an error: the drive's I/O error policy, which may ask
// the user, or the caller alone, through the error code (a painter must never open a question).
enum class TReadErrors { Ask_Policy, To_Caller };

class TCacheBuffer {
 public:
  // Data and states for AMaxSize sectors are allocated here, once. ADrive is not owned.
  TCacheBuffer(int32_t AMaxSize, TLowLevelDrive* ADrive);
  // No write-back here: the cache flushes before it frees its buffers.
  ~TCacheBuffer();
  TCacheBuffer(const TCacheBuffer&) = delete;
  TCacheBuffer& operator=(const TCacheBuffer&) = delete;

  bool Includes(int64_t l) const { return l >= FirstSector && l - FirstSector < Size; }
  // Sets the state of every held sector.
  void Set_Status(TSectorDirty DirtyFlag, TCacheError AnErrorType, uint16_t AnErrorNumber);

  // Copies sector LBA to Buf (512 bytes), reading the buffer first when it is stale. A sector
  // that carries an error is decided by the drive's error handler.
  bool Read(int64_t LBA, uint8_t* Buf, uint16_t& ErrCode);
  // Takes 512 bytes from Buf as the new contents of sector LBA, to be written back by Flush.
  bool Write(int64_t LBA, const uint8_t* Buf, uint16_t& ErrCode);
  // As Read, but hands out the sector's place in the buffer instead of a copy; nullptr when the
  // error stands. With To_Caller every error stands and the policy is not consulted.
  const uint8_t* Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode,
                              TReadErrors Errors = TReadErrors::Ask_Policy);
  // Fills the whole buffer with one checked read of the drive; false only when the write-back
  // before it failed. A failed read marks every held sector with its error.
  bool Read_Cache();
  // Writes changed sectors back to the drive.
  bool Flush();

  bool Has_Changes() const;

  int32_t Get_Size() const { return Size; }
  int32_t Get_MaxSize() const { return MaxSize; }
  int64_t Get_FirstSector() const { return FirstSector; }
  uint64_t Get_TimeStamp() const { return TimeStamp; }
  const RSectorStatus& Get_Status(int64_t l) const { return Status[Index_Of(l)]; }
  RSectorStatus& Status_Of(int64_t l) { return Status[Index_Of(l)]; }

  // The cache places a buffer on a new range when it recycles it.
  void Set_Range(int64_t AFirstSector, int32_t ASize) {
    FirstSector = AFirstSector;
    Size = ASize;
  }

  // The clock buffers are stamped with: a counter that grows with every access, so the order of
  // stamps is the order of use.
  static uint64_t Current_Time();

 private:
  size_t Index_Of(int64_t l) const { return static_cast<size_t>(l - FirstSector); }
  uint8_t* Sector_Data(int64_t l) { return Data.get() + Index_Of(l) * kDriveSectorSize; }
  // Throws EAssertionFailed "Message <sector>" after setting ErrCode to $FF02.
  [[noreturn]] void Not_Owned(const char* Message, int64_t LBA, uint16_t& ErrCode) const;
  // The error handler's verdict on the error a held sector carries; true when there is none.
  // With To_Caller there is no verdict: any error stands.
  bool Error_Verdict(int64_t LBA, uint16_t& ErrCode,
                     TReadErrors Errors = TReadErrors::Ask_Policy) const;
  bool Write_Back();

  int32_t Size = 0;
  int32_t MaxSize;
  std::vector<RSectorStatus> Status;
  std::unique_ptr<uint8_t[]> Data;
  int64_t FirstSector = 0;
  uint64_t TimeStamp = 0;
  TLowLevelDrive* Drive;
};

}  // namespace quarvel
