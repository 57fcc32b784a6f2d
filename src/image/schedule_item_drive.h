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

}  // namespace quarvel
