// One entry of a virtual image's schedule: virtual sectors FromSec..ToSec served by a range of a
// drive, by a striped loop, or by a filler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drive/low_level_drive.h"
#include "image/schedule_filler.h"
#include "image/schedule_loop.h"

namespace pugi {
class xml_node;
}

namespace quarvel {

class TScheduledDrive;

class TScheduleItem {
 public:
  TScheduleItem(int64_t AFromSec, int64_t AToSec, int64_t ADriveFromSec, int64_t ADriveToSec,
                TLowLevelDrive* ALLDrive);

  // The item for descriptor Desc placed at BaseSec, or nullptr when its range is empty (after
  // the warning) or the user abandoned the opening (EAbort).
  static std::unique_ptr<TScheduleItem> CCreate_Drive(TScheduledDrive& VimDrive, int64_t BaseSec,
                                                      const std::string& Desc);
  static std::unique_ptr<TScheduleItem> CCreate_Loop(TScheduledDrive& VimDrive, int64_t BaseSec,
                                                     const pugi::xml_node& Node);

  // Whether the source sector of virtual sector LBA lies on the drive.
  bool Source_Satisfies(int64_t LBA) const;
  bool _Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode);
  // "%.0n-%.0n read from %s%.0n-%.0n (%.0n sectors)".
  std::string Info() const;

  // The drive that served (or would serve) the last read: the source drive or a loop member.
  TLowLevelDrive* Last_Drive() const;

  int64_t FromSec;
  int64_t ToSec;
  int64_t DriveFromSec;
  int64_t DriveToSec;
  TLowLevelDrive* LLDrive;  // not owned
  std::unique_ptr<TScheduleLoop> SchLoop;
  std::string NullTag;
  std::unique_ptr<TScheduleFiller> Filler;
};

}  // namespace quarvel
