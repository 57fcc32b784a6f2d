/*
 * Keeps a fixed list of sector buffers for one drive and sends every sector read or write to the
 * buffer that holds it. Get_Cache finds that buffer, or recycles the least recently used one onto
 * a range that Set_Cache_Region fits around the sector and away from the other buffers. A recycled
 * buffer's changes are written back before it moves. Read and Write go through Walk one sector at
 * a time, so one run can span several buffers and recycle some of them. Flush, Clear and
 * Invalidate act on every buffer in list order.
 */
#include "drive/cache.h"

#include <algorithm>
#include <string>

#include "drive/low_level_drive.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/log.h"

namespace quarvel {

namespace {

// Ranges include both ends: [10,19] and [19,30] share sector 19 and overlap, while [10,19] and
// [20,30] do not.
bool Overlaps(int64_t a1, int64_t a2, int64_t b1, int64_t b2) {
  return a1 <= b2 && b1 <= a2;
}

}  // namespace

TCache::TCache(int ADims, int32_t ASize, TLowLevelDrive* ADrive) : Size(ASize), Drive(ADrive) {
  for (int i = 0; i < ADims; ++i) List.push_back(std::make_unique<TCacheBuffer>(ASize, ADrive));
}

// A buffer's Flush throws when its drive cannot be unlocked; catching here keeps that exception
// out of the destructor.
TCache::~TCache() {
  try {
    if (!Flush()) Write_Log("Sector cache: changes could not be written back");
  } catch (const std::exception& e) {
    Write_Log(std::string("Sector cache: write-back failed: ") + e.what());
  }
}

TCacheBuffer* TCache::Get_Cache(int64_t l) {
  for (const auto& buffer : List)
    if (buffer->Includes(l)) return buffer.get();
  // Least recently used; among equal stamps the later buffer, so fresh buffers fill from the
  // back of the list.
  const uint64_t now = TCacheBuffer::Current_Time();
  TCacheBuffer* chosen = nullptr;
  for (const auto& buffer : List) {
    const uint64_t stamp = buffer->Get_TimeStamp();
    // Comparing with <= against the current pick moves the choice to the later buffer whenever two
    // stamps are equal.
    if (stamp <= now && (chosen == nullptr || stamp <= chosen->Get_TimeStamp()))
      chosen = buffer.get();
  }
  if (chosen == nullptr && !List.empty()) chosen = List.front().get();
  if (chosen == nullptr) return nullptr;
  return Recycle(chosen, l) ? chosen : nullptr;
}

bool TCache::Recycle(TCacheBuffer* Ch, int64_t l) {
  // The write-back must come before Set_Range, which changes which sectors the buffer's data
  // stands for. A failed write-back leaves the buffer in place and Get_Cache gives nullptr.
  if (!Ch->Flush() || !Set_Cache_Region(Ch, l)) return false;
  // Stale sectors make the first access call Read_Cache, which fills the whole new range with one
  // device read.
  Ch->Set_Status(sd_RDirty, ce_Ok, 0);
  return true;
}

bool TCache::Set_Cache_Region(TCacheBuffer* Ch, int64_t l) {
  const int64_t total = Drive->Total_Sectors();
  const int32_t max_size = Ch->Get_MaxSize();
  if (l < 0 || l >= total || max_size <= 0)
    Assertion_Failure(
        Format("Set_Cache_Region: l=%d, DriveTotal=%d, Ch.MaxSize=%d", {l, total, max_size}),
        "cache", __LINE__);
  const auto overlaps_other = [&](int64_t first, int64_t last) {
    for (const auto& buffer : List) {
      if (buffer.get() == Ch || buffer->Get_Size() <= 0) continue;
      const int64_t b1 = buffer->Get_FirstSector();
      if (Overlaps(first, last, b1, b1 + buffer->Get_Size() - 1)) return true;
    }
    return false;
  };
  // With MaxSize 8, 100 sectors and l = 95: sec2 = min(102, 99) = 99, and 95..99 is only 5 long,
  // so sec1 moves back to 92 and the buffer gets 92..99. If another buffer holds 97..99, sec2
  // shrinks to 96 and the result is 89..96.
  int64_t sec1 = l;
  int64_t sec2 = std::min(l + max_size - 1, total - 1);
  while (sec1 < sec2 && overlaps_other(sec1, sec2)) --sec2;
  if (sec2 < sec1)
    Assertion_Failure(Format("Set_Cache_Region: Sec1=%d <= Sec2=%d failure", {sec1, sec2}), "cache",
                      __LINE__);
  // The range grows downward only when the drive's end or a neighbour cut it short; sec1 then
  // climbs until the range is clear of the other buffers.
  if (sec2 - sec1 + 1 < max_size) {
    sec1 = std::max<int64_t>(0, sec2 - max_size + 1);
    while (sec1 < sec2 && overlaps_other(sec1, sec2)) ++sec1;
  }
  if (!(sec1 <= l && l <= sec2))
    Assertion_Failure(Format("Set_Cache_Region: %d <= %d <= %d failure", {sec1, l, sec2}), "cache",
                      __LINE__);
  Ch->Set_Range(sec1, static_cast<int32_t>(sec2 - sec1 + 1));
  return true;
}

template <class Transfer>
bool TCache::Walk(int64_t LBA, int32_t Count, uint16_t& ErrCode, Transfer transfer) {
  // ErrCode starts at 0, so a Count of 0 gives true with code 0.
  ErrCode = 0;
  for (int32_t i = 0; i < Count; ++i) {
    TCacheBuffer* buffer = Get_Cache(LBA + i);
    if (buffer == nullptr) {
      ErrCode = kErrGetCache;
      return false;
    }
    // Each sector's bytes in Buf sit at its position in the run times kDriveSectorSize.
    if (!transfer(*buffer, LBA + i, static_cast<size_t>(i) * kDriveSectorSize)) return false;
  }
  return true;
}

bool TCache::Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  // The first error the policy let pass: those bytes are what the device left, and a clean
  // sector after them must not make the run look read.
  uint16_t ignored = 0;
  const bool ok =
      Walk(LBA, Count, ErrCode, [&](TCacheBuffer& buffer, int64_t sector, size_t offset) {
        const bool read = buffer.Read(sector, Buf + offset, ErrCode);
        // buffer.Read returns true with a nonzero ErrCode when the policy let a bad sector pass,
        // and each later sector overwrites ErrCode; only the first such code is kept.
        if (read && ignored == 0) ignored = ErrCode;
        return read;
      });
  if (ok && ignored != 0) ErrCode = ignored;
  return ok;
}

bool TCache::Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) {
  return Walk(LBA, Count, ErrCode, [&](TCacheBuffer& buffer, int64_t sector, size_t offset) {
    return buffer.Write(sector, Buf + offset, ErrCode);
  });
}

// The pointer leads into the buffer's data. A later cache call that recycles or refills that
// buffer changes the bytes it shows.
const uint8_t* TCache::Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode, TReadErrors Errors) {
  TCacheBuffer* buffer = Get_Cache(LBA);
  if (buffer == nullptr) {
    ErrCode = kErrGetCache;
    return nullptr;
  }
  return buffer->Get_Read_Ptr(LBA, ErrCode, Errors);
}

bool TCache::Flush() {
  // Stops at the first buffer that fails, so the later buffers keep their changes unwritten.
  for (const auto& buffer : List)
    if (!buffer->Flush()) return false;
  return true;
}

void TCache::Clear() {
  // Changed sectors become stale as well, so any contents not yet written are dropped.
  for (const auto& buffer : List) buffer->Set_Status(sd_RDirty, ce_Ok, 0);
}

void TCache::Invalidate(int64_t LBA, int32_t Count) {
  for (const auto& buffer : List) {
    // Clips the request to the buffer's range, with the end excluded. For a buffer on 100..115
    // (size 16), Invalidate(110, 10) visits 110..115.
    const int64_t first = std::max(LBA, buffer->Get_FirstSector());
    const int64_t last = std::min(LBA + Count, buffer->Get_FirstSector() + buffer->Get_Size());
    for (int64_t s = first; s < last; ++s) {
      RSectorStatus& status = buffer->Status_Of(s);
      // Only sectors holding a good device copy are marked. Stale ones get read again anyway, and
      // changed ones keep the data meant for the drive.
      if (status.Dirty == sd_Ok) status = RSectorStatus{sd_RDirty, ce_Ok, 0};
    }
  }
}

bool TCache::Has_Changes() const {
  return std::any_of(List.begin(), List.end(), [](const auto& b) { return b->Has_Changes(); });
}

}  // namespace quarvel
