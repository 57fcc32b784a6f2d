// TLowLevelDrive: the transfers. Checked reads and writes, the read-ahead window of the map,
// private copies of hashed sectors, the virtual overlay and byte access through the cache.
#include <algorithm>
#include <cstring>

#include "drive/low_level_drive.h"
#include "drive/sector_digest.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace quarvel {

namespace {

// Moves sectors between callers and the device behind a drive, wrapping the device calls _Read and
// _Write with checks and side paths. Read goes straight to the device: it counts sectors, lays
// overlay sectors over the data and records the boot sector's MD5. Read_Buffered, Get_Read_Ptr and
// the byte accessors go through the cache instead. Read_Fast keeps a private window of consecutive
// sectors and Read_Hashed keeps private copies of single sectors; after a successful Write,
// Forget_Written drops the overlapping parts of both and of the cache, so later reads see the new
// data. Lock and Unlock nest by a counter.
constexpr size_t kSector = kDriveSectorSize;

}  // namespace

// --- reading ---

int64_t TLowLevelDrive::CHS_To_LBA(int64_t C, int64_t H, int64_t S) const {
  // CHS sectors count from 1, hence the minus one: with Geo.H 16 and Geo.S 63, C 1, H 0, S 1 gives
  // (16 + 0) * 63 + 1 - 1 = 1008.
  return (C * Geo.H + H) * Geo.S + S - 1;
}

bool TLowLevelDrive::_Read_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, uint8_t* Buf,
                               uint16_t& ErrCode) {
  // An empty request succeeds without converting the address or calling the device.
  if (Count == 0) {
    ErrCode = 0;
    return true;
  }
  return _Read(CHS_To_LBA(C, H, S), Count, Buf, ErrCode);
}

bool TLowLevelDrive::Read_Buffered(int64_t LBAStart, int32_t Count, uint8_t* Buf,
                                   uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#1218)");
  }
  ErrCode = 0;
  if (Count == 0) return true;
  // Out of range, the caller's buffer gets zeros instead of keeping its earlier contents, unlike
  // Read, which leaves it untouched.
  if (!Sectors_In_Bounds(LBAStart, Count)) {
    std::memset(Buf, 0, static_cast<size_t>(Count) * kSector);
    ErrCode = kErrOutOfRange;
    return false;
  }
  return Get_Cache()->Read(LBAStart, Count, Buf, ErrCode);
}

bool TLowLevelDrive::Read(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#1248)");
  }
  ErrCode = 0;
  if (Count == 0) return true;
  if (!Sectors_In_Bounds(LBAStart, Count)) {
    ErrCode = kErrOutOfRange;
    return false;
  }
  // TotalRead counts every requested sector and TotalFail every sector of a failed transfer, not
  // the single sectors that failed.
  TotalRead += Count;
  const bool ok = _Read(LBAStart, Count, Buf, ErrCode);
  if (!ok)
    TotalFail += Count;
  else if (!VTree->Is_Empty())
    Overlay_Virtual_Sectors(LBAStart, Count, Buf);
  // Any read starting at sector 0 refreshes the stored boot sector and its hash; a failed one
  // marks the hash "ERROR" but keeps the earlier OriginalBootSector.
  if (LBAStart == 0) {
    if (ok) {
      std::memcpy(OriginalBootSector.data(), Buf, kSector);
      Md5Hash = Md5_Hex(OriginalBootSector.data(), kSector);
    } else {
      Md5Hash = "ERROR";
    }
  }
  return ok;
}

void TLowLevelDrive::Overlay_Virtual_Sectors(int64_t LBAStart, int32_t Count, uint8_t* Buf) const {
  // The range is inclusive, so each node the tree yields lands at its distance from LBAStart:
  // LBAStart 100, Count 8 and a node for sector 103 put its 512 bytes at offset 1536.
  VTree->For_Range(LBAStart, LBAStart + Count - 1, [&](const TVTreeData& node) {
    std::memcpy(Buf + static_cast<size_t>(node.Sector - LBAStart) * kSector, node.Buffer.data(),
                kSector);
  });
}

bool TLowLevelDrive::Read_RAID_Member(int64_t, int32_t, uint8_t*, uint16_t& ErrCode, bool, int32_t,
                                      int32_t, int32_t, int32_t) {
  // This class has no RAID members, so every such read fails.
  ErrCode = kErrGeneric;
  return false;
}

bool TLowLevelDrive::Read_Fast(int32_t BufSize, int64_t LBAStart, bool Backward,
                               const uint8_t*& BufPtr, uint16_t& ErrCode) {
  BufPtr = nullptr;
  const int64_t total = Total_Sectors();
  if (LBAStart < 0 || LBAStart >= total) {
    ErrCode = kErrOutOfRange;
    return false;
  }
  if (BufSize < 1)
    Assertion_Failure(Format("Read_Fast: invalid window size %d", {BufSize}), "low_level_drive",
                      __LINE__);
  // A new window size reallocates the window and marks it empty, so the next step always refills
  // it.
  if (BufSize != FastCacheSize) {
    FastCache.reset(new uint8_t[static_cast<size_t>(BufSize) * kSector]);
    FastCacheSize = BufSize;
    FastCacheStart = -1;
  }
  // The window is refilled only when LBAStart lies outside [FastCacheStart, FastCacheStart +
  // FastCacheSize).
  if (FastCacheStart < 0 || LBAStart < FastCacheStart ||
      LBAStart - FastCacheStart >= FastCacheSize) {
    // Reading backward puts LBAStart at the window's end: BufSize 64 and LBAStart 100 give start
    // 37, covering 37 to 100; LBAStart 10 gives start 0.
    const int64_t start = Backward ? std::max<int64_t>(0, LBAStart - BufSize + 1) : LBAStart;
    // The count is clipped at the drive's end: total 1000, start 980 and BufSize 64 read 20
    // sectors.
    const auto count = static_cast<int32_t>(std::min<int64_t>(BufSize, total - start));
    const bool ok = Read(start, count, FastCache.get(), ErrCode);
    FastCacheStart = start;
    if (!ok) {
      // The failed area is served as zeros until the window moves, so a bad region costs one
      // transfer instead of one per sector.
      std::memset(FastCache.get(), 0, static_cast<size_t>(FastCacheSize) * kSector);
      // Even on failure BufPtr points at the zeroed sector, so a caller ignoring the result reads
      // zeros.
      BufPtr = FastCache.get() + static_cast<size_t>(LBAStart - start) * kSector;
      return false;
    }
  }
  BufPtr = FastCache.get() + static_cast<size_t>(LBAStart - FastCacheStart) * kSector;
  ErrCode = 0;
  return true;
}

bool TLowLevelDrive::Is_Bitmapped() const {
  return false;
}

bool TLowLevelDrive::Excluded_By_Bitmap(int64_t) const {
  return false;
}

const uint8_t* TLowLevelDrive::Cached_Sector(int64_t LBA, uint16_t& ErrCode, TReadErrors Errors) {
  // Checked here so the cache only sees sectors that exist; a negative address from Split_Address
  // fails here.
  if (LBA < 0 || LBA >= Total_Sectors()) {
    ErrCode = kErrOutOfRange;
    return nullptr;
  }
  return Get_Cache()->Get_Read_Ptr(LBA, ErrCode, Errors);
}

const uint8_t* TLowLevelDrive::Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode) {
  // Failed reads go through TReadErrors::Ask_Policy, while Get_Read_Ptr_Quiet passes
  // TReadErrors::To_Caller.
  return Cached_Sector(LBA, ErrCode, TReadErrors::Ask_Policy);
}

const uint8_t* TLowLevelDrive::Get_Read_Ptr_Quiet(int64_t LBA, uint16_t& ErrCode) {
  return Cached_Sector(LBA, ErrCode, TReadErrors::To_Caller);
}

const uint8_t* TLowLevelDrive::Get_Read_Ptr_For_RAID_Member(int64_t, uint16_t& ErrCode) {
  ErrCode = kErrGeneric;
  return nullptr;
}

bool TLowLevelDrive::Read_Hashed(int64_t LBAStart, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = kErrUninitializedCache;
  // The table is made on first use; a hit answers from the private copy without touching the
  // cache.
  if (!HashTable) HashTable = std::make_unique<decltype(HashTable)::element_type>();
  const auto it = HashTable->find(LBAStart);
  if (it != HashTable->end()) {
    std::memcpy(Buf, it->second->data(), kSector);
    ErrCode = 0;
    return true;
  }
  const uint8_t* sector = Get_Read_Ptr(LBAStart, ErrCode);
  if (sector == nullptr) return false;
  std::memcpy(Buf, sector, kSector);
  // A failed read the user chose to ignore gives what the device left, with its error code.
  // Kept as the sector's copy, those bytes would come back later as a clean read.
  if (ErrCode != 0) return true;
  // Past kMaxHashedSectors copies the sector is still returned, just not kept.
  if (HashTable->size() < kMaxHashedSectors) {
    auto copy = std::make_unique<std::array<uint8_t, kDriveSectorSize>>();
    std::memcpy(copy->data(), sector, kSector);
    HashTable->emplace(LBAStart, std::move(copy));
  }
  ErrCode = 0;
  return true;
}

bool TLowLevelDrive::Read_Via_Get_Read_Ptr(int64_t LBAStart, int32_t Count, uint8_t* Buf,
                                           uint16_t& ErrCode) {
  ErrCode = 0;
  for (int32_t i = 0; i < Count; ++i) {
    uint16_t code = 0;
    const uint8_t* sector = Get_Read_Ptr(LBAStart + i, code);
    uint8_t* place = Buf + static_cast<size_t>(i) * kSector;
    if (sector == nullptr) {
      ErrCode = code;
      // Sectors before the failing one keep their data and the rest are zeroed: Count 4 failing at
      // i = 2 copies sectors 0 and 1 and zeroes 2 and 3.
      std::memset(place, 0, static_cast<size_t>(Count - i) * kSector);
      return false;
    }
    // A sector whose failed read the user ignored holds what the device left; its code speaks
    // for the run, or a clean sector after it would pass the whole run off as read.
    if (ErrCode == 0) ErrCode = code;
    std::memcpy(place, sector, kSector);
  }
  return true;
}

// --- writing ---

bool TLowLevelDrive::_Write_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, const uint8_t* Buf,
                                uint16_t& ErrCode) {
  return _Write(CHS_To_LBA(C, H, S), Count, Buf, ErrCode);
}

bool TLowLevelDrive::Write_Allowed(int64_t LBAStart, int32_t Count, uint16_t& ErrCode) const {
  // Checked in this order, so a read-only drive reports kErrReadOnly even for a negative Count.
  ErrCode = Access_Mode() == am_ReadOnly          ? kErrReadOnly
            : Count < 0                           ? kErrGeneric
            : !Sectors_In_Bounds(LBAStart, Count) ? kErrOutOfRange
                                                  : 0;
  return ErrCode == 0;
}

bool TLowLevelDrive::Write_Buffered(int64_t LBAStart, int32_t Count, const uint8_t* Buf,
                                    uint16_t& ErrCode) {
  ErrCode = 0;
  if (Count == 0) return true;
  // Changes the cache could never write back are refused up front.
  if (!Write_Allowed(LBAStart, Count, ErrCode)) return false;
  return Get_Cache()->Write(LBAStart, Count, Buf, ErrCode);
}

bool TLowLevelDrive::Write(int64_t LBAStart, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  // An empty write succeeds before Write_Allowed runs, even on a read-only drive.
  if (Count == 0) return true;
  if (!Write_Allowed(LBAStart, Count, ErrCode)) return false;
  const bool ok = Access_Mode() == am_Virtual ? Write_Virtual(LBAStart, Count, Buf, ErrCode)
                                              : _Write(LBAStart, Count, Buf, ErrCode);
  // Only a successful write drops the stale copies; after a failure they still hold what the
  // device had.
  if (ok) Forget_Written(LBAStart, Count);
  return ok;
}

bool TLowLevelDrive::Write_Virtual(int64_t LBAStart, int32_t Count, const uint8_t* Buf,
                                   uint16_t& ErrCode) {
  // All or nothing: a write the overlay cannot take whole leaves it unchanged.
  int64_t new_nodes = 0;
  for (int32_t i = 0; i < Count; ++i)
    if (VTree->Find_Sector(LBAStart + i) == nullptr) ++new_nodes;
  // With Count() at kMaxNodes - 2, a five-sector write of which three sectors are new is refused,
  // since kMaxNodes + 1 exceeds the limit.
  if (VTree->Count() + new_nodes > TVTree::kMaxNodes) {
    ErrCode = kErrTree;
    return false;
  }
  for (int32_t i = 0; i < Count; ++i)
    std::memcpy(VTree->Add(LBAStart + i)->Buffer.data(), Buf + static_cast<size_t>(i) * kSector,
                kSector);
  return true;
}

void TLowLevelDrive::Forget_Written(int64_t LBAStart, int32_t Count) {
  // Half-open overlap: a window at 200 of size 64 is dropped by a write at 260 of 10 sectors, but
  // kept for one at 264.
  if (FastCacheStart >= 0 && LBAStart < FastCacheStart + FastCacheSize &&
      FastCacheStart < LBAStart + Count)
    FastCacheStart = -1;
  // The cache and table are only touched if they were ever made; nothing else holds copies to
  // drop.
  if (Cache) Cache->Invalidate(LBAStart, Count);
  if (HashTable)
    for (int32_t i = 0; i < Count; ++i) HashTable->erase(LBAStart + i);
}

bool TLowLevelDrive::_Lock() {
  return true;
}

bool TLowLevelDrive::_Unlock() {
  return true;
}

bool TLowLevelDrive::Lock() {
  // Only the outermost Lock calls _Lock; the level rises only on success, so a failed Lock needs
  // no matching Unlock.
  if (LockLevel < 0)
    throw ENotifyException(Format("LOCK: Invalid lock level: %d", {LockLevel}) + " (XR#1536)");
  bool ok = true;
  if (LockLevel == 0) {
    try {
      ok = _Lock();
    } catch (const std::exception& e) {
      Log(std::string("Lock error: ") + e.what());
      ok = false;
    }
  }
  if (ok) ++LockLevel;
  return ok;
}

bool TLowLevelDrive::Unlock() {
  if (LockLevel <= 0)
    throw ENotifyException(Format("UNLOCK: Invalid lock level: %d", {LockLevel}) + " (XR#1554)");
  bool ok = true;
  // Only releasing the last level calls _Unlock; a failed unlock leaves the level where it was.
  if (LockLevel == 1) {
    try {
      ok = _Unlock();
    } catch (const std::exception& e) {
      Log(std::string("Unlock error: ") + e.what());
      ok = false;
    }
  }
  if (ok) --LockLevel;
  return ok;
}

bool TLowLevelDrive::Flush() {
  // Without a cache nothing is pending, so there is nothing to fail.
  return Cache ? Cache->Flush() : true;
}

bool TLowLevelDrive::Force_Size() {
  return true;
}

void TLowLevelDrive::Enable_Hot(const std::string&) {
  // The argument is ignored; only the flag is set.
  HotEnabled = true;
}

// --- byte access ---

namespace {

// Sector and offset of a byte address; a negative address lies in sector -1, which no drive
// has.
void Split_Address(int64_t Index, int64_t& Sector, size_t& Offset) {
  // Index 1300 gives sector 2 and offset 276.
  Sector = Index < 0 ? -1 : Index / kDriveSectorSize;
  Offset = Index < 0 ? 0 : static_cast<size_t>(Index % kDriveSectorSize);
}

}  // namespace

uint8_t TLowLevelDrive::GetByte(int64_t Index) {
  int64_t sector = 0;
  size_t offset = 0;
  Split_Address(Index, sector, offset);
  uint16_t code = 0;
  const uint8_t* data = Get_Read_Ptr(sector, code);
  // A sector that cannot be read is an exception here, whereas TryGetByte gives 0 and false.
  if (data == nullptr)
    throw ENotifyException(Format("Error %s reading sector %d on %s",
                                  {Error_Number_Text(code), sector, Info_Drive_Letter_Ex()}) +
                           " (XR#2771)");
  return data[offset];
}

bool TLowLevelDrive::TryGetByte(int64_t Index, uint8_t& b) {
  int64_t sector = 0;
  size_t offset = 0;
  Split_Address(Index, sector, offset);
  uint16_t code = 0;
  const uint8_t* data = Get_Read_Ptr(sector, code);
  b = data == nullptr ? 0 : data[offset];
  return data != nullptr;
}

bool TLowLevelDrive::TryGetBytes(int64_t Index, int32_t NumBytes, uint8_t* Buf) {
  int32_t done = 0;
  // Copies sector by sector: Index 500 and 30 bytes take 12 bytes from sector 0 at offset 500,
  // then 18 from sector 1. A NumBytes of zero or less reads nothing and succeeds.
  while (done < NumBytes) {
    int64_t sector = 0;
    size_t offset = 0;
    Split_Address(Index + done, sector, offset);
    uint16_t code = 0;
    const uint8_t* data = Get_Read_Ptr(sector, code);
    if (data == nullptr) {
      // The unread remainder is zeroed; bytes already copied stay.
      std::memset(Buf + done, 0, static_cast<size_t>(NumBytes - done));
      return false;
    }
    const auto n = std::min<int32_t>(static_cast<int32_t>(kSector - offset), NumBytes - done);
    std::memcpy(Buf + done, data + offset, static_cast<size_t>(n));
    done += n;
  }
  return true;
}

}  // namespace quarvel
