/*
 * Backs a drive with a byte vector: _Read and _Write copy between the caller's buffer and fBytes
 * at LBA * 512, after a closed-drive and range check and a check against the injected failure
 * sets. Each of _Read, _Write, _Lock and _Unlock bumps its counter first, so failed calls are
 * counted too. _Lock and _Unlock answer from public fields or throw.
 */
#include "drive/memory_drive.h"

#include <cstring>

#include "foundation/exceptions.h"

namespace quarvel {

TMemoryDrive::TMemoryDrive(std::vector<uint8_t> Bytes, std::string Name, int Kind,
                           LogMsgProc ALogProc)
    : TLowLevelDrive(std::move(ALogProc)),
      fBytes(std::move(Bytes)),
      fName(std::move(Name)),
      fKind(Kind) {
  No = 0;
  // 1,000,000 bytes make 1953 sectors; the last 64 bytes are outside the drive.
  Geo.Secs = Total_Sectors();
}

TMemoryDrive::~TMemoryDrive() {
  try {
    // Errors from Flush are swallowed so the destructor never throws.
    Flush();
  } catch (...) {
  }
}

std::unique_ptr<TLowLevelDrive> TMemoryDrive::Duplicate_Instance() const {
  // The copy gets its own bytes and failure sets, and its counters start at zero.
  auto copy = std::make_unique<TMemoryDrive>(fBytes, fName, fKind, LogProc);
  copy->Fail_Reads(fBadReads, fReadCode);
  copy->Fail_Writes(fBadWrites, fWriteCode);
  return copy;
}

int64_t TMemoryDrive::Total_Sectors() const {
  return static_cast<int64_t>(fBytes.size() / kDriveSectorSize);
}

std::string TMemoryDrive::Info_Details_QVX(bool Html) {
  return Details_Text(Html, Info_Drive_Letter_Without_Colon() + " (" + Info_XX() + ")");
}

void TMemoryDrive::Fail_Reads(std::set<int64_t> Sectors, uint16_t Code) {
  fBadReads = std::move(Sectors);
  fReadCode = Code;
}

void TMemoryDrive::Fail_Writes(std::set<int64_t> Sectors, uint16_t Code) {
  fBadWrites = std::move(Sectors);
  fWriteCode = Code;
}

bool TMemoryDrive::Touches(const std::set<int64_t>& Sectors, int64_t LBA, int32_t Count) const {
  // The smallest failing sector at or after LBA decides: with {10}, LBA 8 and Count 3 touch it,
  // Count 2 does not.
  const auto it = Sectors.lower_bound(LBA);
  return it != Sectors.end() && *it < LBA + Count;
}

bool TMemoryDrive::_Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  ++ReadCalls;
  const size_t bytes = static_cast<size_t>(Count) * kDriveSectorSize;
  // No == -1 is what Close sets.
  if (No == -1 || LBA < 0 || Count < 0 || LBA + Count > Total_Sectors()) {
    ErrCode = kErrGeneric;
    return false;
  }
  if (Touches(fBadReads, LBA, Count)) {
    // The whole buffer gets 0xEE, including sectors that are not on the failing list.
    std::memset(Buf, 0xEE, bytes);
    ErrCode = fReadCode;
    Post_Error_Message(No, ioop_ReadLba, LBA, -1, -1, -1, Count, ErrCode);
    return false;
  }
  std::memcpy(Buf, fBytes.data() + static_cast<size_t>(LBA) * kDriveSectorSize, bytes);
  ErrCode = 0;
  return true;
}

bool TMemoryDrive::_Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) {
  ++WriteCalls;
  if (No == -1 || LBA < 0 || Count < 0 || LBA + Count > Total_Sectors()) {
    ErrCode = kErrGeneric;
    return false;
  }
  // A refused write leaves fBytes unchanged, even for sectors not on the list.
  if (Touches(fBadWrites, LBA, Count)) {
    ErrCode = fWriteCode;
    Post_Error_Message(No, ioop_WriteLBA, LBA, -1, -1, -1, Count, ErrCode);
    return false;
  }
  std::memcpy(fBytes.data() + static_cast<size_t>(LBA) * kDriveSectorSize, Buf,
              static_cast<size_t>(Count) * kDriveSectorSize);
  ErrCode = 0;
  return true;
}

bool TMemoryDrive::_Lock() {
  ++LockCalls;
  if (LockThrows) throw ENotifyException("device busy");
  return LockResult;
}

bool TMemoryDrive::_Unlock() {
  ++UnlockCalls;
  if (UnlockThrows) throw ENotifyException("device gone");
  return UnlockResult;
}

}  // namespace quarvel
