/*
 * Keeps one descriptor per drive class in a function-local static table, indexed by TDriveClassId,
 * so entries must stay in enum order. The setters swap in a new constructor or instance test and
 * return the old one, and callers can restore it later.
 */
#include "drive/drive_class.h"

#include "drive/bios_drive.h"
#include "drive/logical_disk.h"

namespace quarvel {

namespace {

// An instance test that matches no drive, used by classes the image layer fills in later.
constexpr TDriveClass kNoInstances = {[](const TLowLevelDrive&) { return false; }};

std::array<TDriveClassDesc, 4>& Classes() {
  static std::array<TDriveClassDesc, 4> classes = {{
      {dcBiosDrive, "TBiosDrive", Drive_Class_Of<TBiosDrive>,
       [](const TTaggedValue& Id, const LogMsgProc& Log) -> std::unique_ptr<TLowLevelDrive> {
         const auto* number = std::get_if<int64_t>(&Id);
         // Only an integer id from 0 to INT32_MAX names a disk; a string or an out-of-range number
         // yields no drive.
         if (!number || *number < 0 || *number > INT32_MAX) return nullptr;
         return std::make_unique<TBiosDrive>(static_cast<int32_t>(*number), Log);
       }},
      {dcLogicalDisk, "TLogicalDisk", Drive_Class_Of<TLogicalDisk>,
       [](const TTaggedValue& Id, const LogMsgProc& Log) -> std::unique_ptr<TLowLevelDrive> {
         return std::make_unique<TLogicalDisk>(Id, Log);
       }},
      // Registered by the image layer (Register_Image_Drive_Classes).
      {dcImgFileDrive, "TImgFileDrive", kNoInstances, nullptr},
      {dcScheduledDrive, "TScheduledDrive", kNoInstances, nullptr},
  }};
  return classes;
}

}  // namespace

const TDriveClassDesc* Drive_Class(TDriveClassId Id) {
  // Returns an address into the static table, which stays the same for the whole run.
  return &Classes()[Id];
}

TDriveCreator Set_Drive_Class_Creator(TDriveClassId Id, TDriveCreator Create) {
  std::swap(Classes()[Id].Create, Create);
  return Create;
}

TDriveClass Set_Drive_Class_Test(TDriveClassId Id, TDriveClass Class) {
  std::swap(Classes()[Id].Class, Class);
  return Class;
}

}  // namespace quarvel
