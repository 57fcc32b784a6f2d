/*
 * Holds one run of consecutive drive sectors in memory, with a status for each sector: stale
 * (RDirty), read from the device (Ok) or changed in memory (WDirty), plus any error recorded for
 * it. Reading a stale sector refills the whole run with one device read. Writes change only
 * memory, and Flush puts the changed sectors back on the device under the drive's lock. Every
 * access takes a new stamp from a shared clock, which TCache uses to pick the least recently used
 * buffer. A recorded error is judged on access by the drive's I/O error handler unless the caller
 * asks to get it directly.
 */
#include "drive/cache_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "drive/io_error_handler.h"
#include "drive/low_level_drive.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace quarvel {

namespace {

// Drives are used from one thread only, so a plain counter orders every access.
uint64_t gCacheClock = 0;

// Pre-increment: the first stamp is 1, and each access gets a stamp larger than every earlier one.
uint64_t Next_Stamp() {
  return ++gCacheClock;
}

}  // namespace

// The stamp of the latest access, so no buffer's stamp exceeds it.
uint64_t TCacheBuffer::Current_Time() {
  return gCacheClock;
}

// Status and Data hold MaxSize sectors, and a negative size gives empty ones. The data starts
// zero-filled.
TCacheBuffer::TCacheBuffer(int32_t AMaxSize, TLowLevelDrive* ADrive)
    : MaxSize(AMaxSize),
      Status(static_cast<size_t>(std::max(AMaxSize, 0))),
      Data(new uint8_t[static_cast<size_t>(std::max(AMaxSize, 0)) * kDriveSectorSize]()),
      Drive(ADrive) {}

TCacheBuffer::~TCacheBuffer() = default;

void TCacheBuffer::Set_Status(TSectorDirty DirtyFlag, TCacheError AnErrorType,
                              uint16_t AnErrorNumber) {
  // Only the first Size entries change, since those are the sectors the buffer holds now.
  std::fill(Status.begin(), Status.begin() + Size,
            RSectorStatus{DirtyFlag, AnErrorType, AnErrorNumber});
}

bool TCacheBuffer::Has_Changes() const {
  return std::any_of(Status.begin(), Status.begin() + Size,
                     [](const RSectorStatus& s) { return s.Dirty == sd_WDirty; });
}

void TCacheBuffer::Not_Owned(const char* Message, int64_t LBA, uint16_t& ErrCode) const {
  // ErrCode is set before the assertion reports the sector that lies outside the buffer.
  ErrCode = kErrNotOwned;
  Assertion_Failure(std::string(Message) + " " + std::to_string(LBA), "cache_buffer", __LINE__);
}

bool TCacheBuffer::Error_Verdict(int64_t LBA, uint16_t& ErrCode, TReadErrors Errors) const {
  const RSectorStatus& status = Status[Index_Of(LBA)];
  // ErrCode takes the error recorded for the sector, so 0 means the sector is clean.
  ErrCode = status.ErrorNumber;
  if (ErrCode == 0) return true;
  if (Errors == TReadErrors::To_Caller) return false;
  // Without a policy the error is reported through ErrCode alone.
  TIOErrorHandler* handler = Drive->Get_IoErrorHandler();
  // When the handler's Check returns true, the sector passes. The caller gets true with the error
  // still in ErrCode, and TCache::Read passes that code on.
  return handler == nullptr || handler->Check(ce_ReadError, ErrCode, LBA);
}

bool TCacheBuffer::Read(int64_t LBA, uint8_t* Buf, uint16_t& ErrCode) {
  if (!Includes(LBA)) Not_Owned("Invalid sector in TCacheBuffer.Read", LBA, ErrCode);
  // Stamping before the refill marks the buffer as just used.
  TimeStamp = Next_Stamp();
  // Read_Cache fails only when the write-back before the refill fails, and that case reads as
  // kErrUserBreak.
  if (Status[Index_Of(LBA)].Dirty == sd_RDirty && !Read_Cache()) {
    ErrCode = kErrUserBreak;
    return false;
  }
  // The bytes are copied even when the sector carries a read error, so the caller sees what the
  // failed transfer left.
  std::memcpy(Buf, Sector_Data(LBA), kDriveSectorSize);
  return Error_Verdict(LBA, ErrCode);
}

const uint8_t* TCacheBuffer::Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode, TReadErrors Errors) {
  ErrCode = 0;
  if (!Includes(LBA)) Not_Owned("Invalid sector in TCacheBuffer.Get_Read_Ptr", LBA, ErrCode);
  TimeStamp = Next_Stamp();
  if (Status[Index_Of(LBA)].Dirty == sd_RDirty && !Read_Cache()) {
    ErrCode = kErrUserBreak;
    return nullptr;
  }
  return Error_Verdict(LBA, ErrCode, Errors) ? Sector_Data(LBA) : nullptr;
}

bool TCacheBuffer::Write(int64_t LBA, const uint8_t* Buf, uint16_t& ErrCode) {
  if (!Includes(LBA)) Not_Owned("Invalid sector in TCacheBuffer.Write", LBA, ErrCode);
  TimeStamp = Next_Stamp();
  // The device gets this sector only when the buffer is flushed or recycled. Writing also clears
  // the error recorded for the sector.
  std::memcpy(Sector_Data(LBA), Buf, kDriveSectorSize);
  Status[Index_Of(LBA)] = RSectorStatus{sd_WDirty, ce_Ok, 0};
  ErrCode = 0;
  return true;
}

bool TCacheBuffer::Read_Cache() {
  // Changed sectors go out first, because the refill overwrites the whole range.
  if (!Flush()) return false;
  uint16_t code = 0;
  if (Drive->Read(FirstSector, Size, Data.get(), code)) {
    Set_Status(sd_Ok, ce_Ok, 0);
  } else {
    // The contents stay as the failed transfer left them; each sector now reports the error
    // until the buffer is recycled or cleared. A code of 0 would read as success.
    Set_Status(sd_Ok, ce_ReadError, code != 0 ? code : kErrGeneric);
  }
  // A failed device read still returns true. The sectors become Ok with ce_ReadError, so later
  // accesses report the error without reading again.
  return true;
}

bool TCacheBuffer::Write_Back() {
  const auto begin = Status.begin();
  const auto end = Status.begin() + Size;
  const bool all_changed =
      std::all_of(begin, end, [](const RSectorStatus& s) { return s.Dirty == sd_WDirty; });
  const bool read_error =
      std::any_of(begin, end, [](const RSectorStatus& s) { return s.ErrorType == ce_ReadError; });
  uint16_t code = 0;
  // One write covers the whole range only when every sector was changed. An unchanged sector may
  // hold stale bytes that a single transfer would put on the device.
  if (all_changed && !read_error && Drive->Write(FirstSector, Size, Data.get(), code)) {
    Set_Status(sd_Ok, ce_Ok, 0);
    return true;
  }
  // Sector by sector, so one bad sector does not keep the others from being written.
  bool result = true;
  for (int32_t i = 0; i < Size; ++i) {
    RSectorStatus& status = Status[static_cast<size_t>(i)];
    if (status.Dirty != sd_WDirty) continue;
    const int64_t sector = FirstSector + i;
    code = 0;
    if (Drive->Write(sector, 1, Sector_Data(sector), code)) {
      status = RSectorStatus{sd_Ok, ce_Ok, 0};
      continue;
    }
    // The failed sector's change is dropped: as RDirty it no longer counts as a change, and the
    // next access reads the device.
    status = RSectorStatus{sd_RDirty, ce_WriteError, code};
    result = false;
    TIOErrorHandler* handler = Drive->Get_IoErrorHandler();
    // If the handler refuses, the loop stops, and the changed sectors after this one stay WDirty
    // for the next Flush.
    if (handler != nullptr && !handler->Check(ce_WriteError, code, sector)) break;
  }
  return result;
}

bool TCacheBuffer::Flush() {
  if (!Has_Changes()) return true;
  if (!Drive->Lock()) {
    Show_Message(Format("Could not lock %s", {Drive->Info_Drive_Letter_Ex()}) + " (XR#871)",
                 TMsgDlgType::mtError, mbOK);
    // If the lock fails, the message is shown and true is returned, with the changes still held as
    // WDirty.
    return true;
  }
  bool result = false;
  try {
    result = Write_Back();
  } catch (...) {
    // Unlocking before the rethrow keeps the drive from staying locked.
    Drive->Unlock();
    throw;
  }
  // A failed unlock throws even when every sector was written.
  if (!Drive->Unlock())
    throw ENotifyException(Format("Flush %s UNLOCK failed", {Drive->Info_Drive_Letter_Ex()}) +
                           " (XR#868)");
  return result;
}

}  // namespace quarvel
