// The drive a command's argument names: an image file, or a disk (DISKn, HDn) or volume
// ("sda1") of this machine.
#pragma once

#include <memory>
#include <string>

#include "drive/drive_list.h"
#include "drive/low_level_drive.h"

namespace quarvel::cli {

struct TDriveTarget {
  // The disks and volumes of the machine, when the argument named one of them.
  std::unique_ptr<TDriveList> List;
  // The image file, when the argument named one.
  std::unique_ptr<TLowLevelDrive> Image;
  // The drive to use; nullptr when none could be opened or it holds no sector (the reason is
  // on stderr).
  TLowLevelDrive* Drive = nullptr;
};

// The argument is classed as the window classes its command line (Descriptor_Class): an
// existing file is always an image, whatever its name ("disk.raw" is no DISK descriptor); other
// arguments are drive descriptors, and anything that is not a disk or volume descriptor is
// tried as an image file.
TDriveTarget Open_Drive_Target(const std::string& Argument);

// A drive list holding this machine's disks (128 to 143) and, with Volumes, its volumes; the
// ranges are loaded on first use.
std::unique_ptr<TDriveList> Machine_Drive_List(bool Volumes);

}  // namespace quarvel::cli
