// The sector cache of a drive: a few buffers of consecutive sectors. A sector outside every
// buffer recycles the least recently used one onto the largest free range around it, so a
// caller can alternate between distant areas (a boot sector and a FAT sector) without
// thrashing, at one device read per buffer fill.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drive/cache_buffer.h"

namespace quarvel {

class TLowLevelDrive;

class TCache {
 public:
  // ADims buffers of ASize sectors each, in list order. ADrive is not owned.
  TCache(int ADims, int32_t ASize, TLowLevelDrive* ADrive);
  // Writes back what changed; a failure there is logged, as a destructor cannot report it.
  ~TCache();
  TCache(const TCache&) = delete;
  TCache& operator=(const TCache&) = delete;

  // The buffer holding sector l, recycling one when none does; nullptr when the recycled
  // buffer could not be written back. l must be a sector of the drive.
  TCacheBuffer* Get_Cache(int64_t l);
  // Writes back Ch and places it on a range around l; its sectors become stale.
  bool Recycle(TCacheBuffer* Ch, int64_t l);
  // Gives Ch the largest range around l that fits the drive and touches no other buffer,
  // preferring sectors after l.
  bool Set_Cache_Region(TCacheBuffer* Ch, int64_t l);

  // Sector by sector; stops at the first error the policy does not let pass. A run that holds
  // a sector whose error was let pass gives true with the first such code.
  bool Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode);
  bool Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode);
  const uint8_t* Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode,
                              TReadErrors Errors = TReadErrors::Ask_Policy);
  bool Flush();
  // Marks every held sector stale, so the next access reads the drive again.
  void Clear();
  // Marks the valid held sectors of [LBA, LBA + Count) stale, leaving changed ones alone: the
  // drive was written there behind the cache's back.
  void Invalidate(int64_t LBA, int32_t Count);
  bool Has_Changes() const;

  int Buffer_Count() const { return static_cast<int>(List.size()); }
  TCacheBuffer* Buffer(int Index) const { return List[static_cast<size_t>(Index)].get(); }
  int32_t Get_Size() const { return Size; }

 private:
  // Sector by sector in ascending order, each through its buffer; stops at the first failure.
  template <class Transfer>
  bool Walk(int64_t LBA, int32_t Count, uint16_t& ErrCode, Transfer transfer);

  std::vector<std::unique_ptr<TCacheBuffer>> List;
  int32_t Size;
  TLowLevelDrive* Drive;
};

}  // namespace quarvel
