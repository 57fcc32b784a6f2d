#include "app/cli/disks_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "drive/bios_drive.h"
#include "drive/block_device_platform.h"
#include "drive/logical_disk.h"

namespace quarvel::cli {

namespace {

// What follows the size: the model of a disk; label and file system of a volume.
std::string Description(TLowLevelDrive& drive) {
  if (auto* disk = dynamic_cast<TBiosDrive*>(&drive)) return disk->Get_IDE_Name();
  if (auto* volume = dynamic_cast<TLogicalDisk*>(&drive)) {
    std::string text = volume->Get_FileSysType();
    if (!volume->Get_Volume_Label().empty()) text += " '" + volume->Get_Volume_Label() + "'";
    if (const TPartItem* place = volume->Physical_Item())
      text += (text.empty() ? "on " : " on ") + place->Physical_Drive_Partition();
    return text;
  }
  return {};
}

}  // namespace

int Run_Disks(std::vector<std::string> args) {
  const bool volumes = Take_Flag(args, "--volumes");
  Reject_Unknown_Options(args);
  if (!args.empty()) throw TUsageError{"disks takes no argument but --volumes"};
  const auto list = Machine_Drive_List(volumes);
  list->Load_Default(Drive_Class(dcBiosDrive));
  if (volumes) {
    list->Load_Default(Drive_Class(dcLogicalDisk));
    // Each volume then names the partition of a disk that holds it.
    list->Make_Mapping();
  }
  for (int i = 0; i < list->Count(); ++i) {
    TLowLevelDrive& drive = *list->Get(i);
    // DISKn rather than HDn: the form people use for disks, and a descriptor as good.
    const std::string descriptor = dynamic_cast<TBiosDrive*>(&drive) != nullptr
                                       ? drive.Info_Drive_Letter_Ex()
                                       : drive.Info_Drive_Letter_Without_Colon();
    std::printf("%-10s %-20s %10s  %s\n", descriptor.c_str(), drive.Info_Drive_Typ().c_str(),
                drive.Info_XX().c_str(), Description(drive).c_str());
  }
  if (const std::string unreadable = Unreadable_Disks_Text(); !unreadable.empty())
    std::fprintf(stderr, "quarvel-cli: %s\n", unreadable.c_str());
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace quarvel::cli
