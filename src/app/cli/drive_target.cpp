#include "app/cli/drive_target.h"

#include <cstdio>

#include "image/image_drive_factory.h"
#include "image/img_file_drive.h"

namespace quarvel::cli {

std::unique_ptr<TDriveList> Machine_Drive_List(bool Volumes) {
  auto list = std::make_unique<TDriveList>();
  list->Add_Default(Physical_Disk_Range(), Drive_Class(dcBiosDrive), false);
  if (Volumes) list->Add_Default(Volume_Range(), Drive_Class(dcLogicalDisk), false);
  return list;
}

TDriveTarget Open_Drive_Target(const std::string& Argument) {
  TDriveTarget target;
  const TDriveClassId kind = Descriptor_Class(Argument);
  if (kind != dcBiosDrive && kind != dcLogicalDisk) {
    // An image that cannot be opened has been reported on stderr by the drive.
    target.Image = Create_Image_Drive(Argument);
    // A file shorter than one sector opens, but has nothing to show: said on stderr.
    if (target.Image->Is_Open() && Check_Drive_Has_Sectors(*target.Image))
      target.Drive = target.Image.get();
    return target;
  }
  target.List = Machine_Drive_List(true);
  target.Drive = target.List->Get_Drive(Argument);
  if (target.Drive != nullptr && !Check_Drive_Has_Sectors(*target.Drive)) {
    target.Drive = nullptr;
    return target;
  }
  if (target.Drive == nullptr)
    std::fprintf(stderr,
                 "quarvel-cli: '%s' is not a disk or volume that can be read here "
                 "(quarvel-cli disks lists them)\n",
                 Argument.c_str());
  return target;
}

}  // namespace quarvel::cli
