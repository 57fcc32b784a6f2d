#include "drive/drive_class.h"

#include "image/img_file_drive.h"

namespace quarvel {

namespace {

constexpr TDriveClass kNoInstances = {[](const TLowLevelDrive&) { return false; }};

std::array<TDriveClassDesc, 4>& Classes() {
  static std::array<TDriveClassDesc, 4> classes = {{
      {dcBiosDrive, "TBiosDrive", kNoInstances, nullptr},
      {dcLogicalDisk, "TLogicalDisk", kNoInstances, nullptr},
      {dcImgFileDrive, "TImgFileDrive", Drive_Class_Of<TImgFileDrive>,
       [](const TTaggedValue& Id, const LogMsgProc& Log) -> std::unique_ptr<TLowLevelDrive> {
         const auto* name = std::get_if<std::string>(&Id);
         if (!name) return nullptr;
         return std::make_unique<TImgFileDrive>(*name, Log);
       }},
      {dcScheduledDrive, "TScheduledDrive", kNoInstances, nullptr},
  }};
  return classes;
}

}  // namespace

const TDriveClassDesc* Drive_Class(TDriveClassId Id) {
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
