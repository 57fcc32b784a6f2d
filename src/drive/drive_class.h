// The drive classes the drive list can create, as values: an instance test and a constructor
// taking a drive number or a file name. A class whose code is not part of this build has no
// constructor and so yields no drives. Disks and volumes are built in; the image classes live
// above this layer and install themselves (Register_Image_Drive_Classes) at program start.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "drive/drive_types.h"
#include "drive/low_level_drive.h"

namespace quarvel {

enum TDriveClassId { dcBiosDrive, dcLogicalDisk, dcImgFileDrive, dcScheduledDrive };

using TDriveCreator =
    std::function<std::unique_ptr<TLowLevelDrive>(const TTaggedValue& Id, const LogMsgProc& Log)>;

struct TDriveClassDesc {
  TDriveClassId Id;
  const char* Name;
  // Is_Instance of the class; for a class without code in this build it matches nothing.
  TDriveClass Class;
  TDriveCreator Create;
};

// The one descriptor of each class (stable addresses: lists compare them by identity).
const TDriveClassDesc* Drive_Class(TDriveClassId Id);

// Replaces the constructor of a class and returns the previous one: physical disks and
// volumes install theirs where the platform offers them, tests install fakes.
TDriveCreator Set_Drive_Class_Creator(TDriveClassId Id, TDriveCreator Create);

// Replaces the instance test of a class (for fakes standing in for a class); returns the
// previous one.
TDriveClass Set_Drive_Class_Test(TDriveClassId Id, TDriveClass Class);

}  // namespace quarvel
