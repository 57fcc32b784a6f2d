#include "image/schedule_item_drive.h"

namespace quarvel {

namespace {

// From this many sectors on a run is read past the cache.
constexpr int32_t kDirectRunSectors = 16;

}  // namespace

bool Read_Source(TLowLevelDrive& Drive, int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode) {
  return Cnt >= kDirectRunSectors ? Drive.Read(LBA, Cnt, Buf, ErrCode)
                                  : Drive.Read_Buffered(LBA, Cnt, Buf, ErrCode);
}

std::string TScheduleItemDrive::Info() const {
  std::string name;
  if (LLDrive)
    name = LLDrive->Info_Drive_Letter_Virtual();
  else
    name = "NULL" + (NullTag.empty() ? std::string() : "(" + NullTag + ")") + ":";
  return "(" + name + std::to_string(DriveFromSec) + "-" + std::to_string(DriveToSec) + ")";
}

}  // namespace quarvel
