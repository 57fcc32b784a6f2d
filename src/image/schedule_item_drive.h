// One member of a striped layout: a range of a drive, or a filler (no drive) that reads as zeros.
#pragma once

#include <cstdint>
#include <string>

#include "drive/low_level_drive.h"

namespace quarvel {

struct TScheduleItemDrive {
  TLowLevelDrive* LLDrive = nullptr;  // not owned: drives belong to the drive list
  int64_t DriveFromSec = 0;
  int64_t DriveToSec = -1;
  std::string NullTag;

  // "(" drive letter text or "NULL" [ "(" tag ")" ] ":" from "-" to ")".
  std::string Info() const;
};

// Reads Cnt sectors of a source drive. Short runs (the single sectors of stripe patterns and
// rebuilt rows) go through the drive's sector cache, which serves what is read twice; long runs
// are read once, straight into Buf, without a copy through the cache.
bool Read_Source(TLowLevelDrive& Drive, int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode);

}  // namespace quarvel
