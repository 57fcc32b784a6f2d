#include "fs/retrieve_boot_sectors.h"

#include <array>
#include <cstring>
#include <exception>

#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "fs/fat_boot_sector.h"
#include "fs/ntfs_boot_sector.h"

namespace quarvel {

bool Is_Volume_Boot_Sector(const uint8_t* Sector) {
  return Is_Fat_Boot_Sector(Sector, 12) || Is_Fat_Boot_Sector(Sector, 16) ||
         Is_Fat32_Boot_Sector(Sector) || Is_Ntfs_Boot_Sector_Quick(Sector);
}

std::unique_ptr<TVolumeDescs> Retrieve_Boot_Sectors(TLowLevelDrive& Drive,
                                                    std::unique_ptr<TList64> BootSectors,
                                                    TDriveList& SharedList) {
  if (!BootSectors || BootSectors->Count() == 0) {
    uint16_t code = 0;
    const uint8_t* sector0 = Drive.Get_Read_Ptr(0, code);
    if (sector0 != nullptr && Is_Volume_Boot_Sector(sector0)) {
      BootSectors = std::make_unique<TList64>();
      BootSectors->Add(int64_t{0});
    }
  }
  if (!BootSectors) return nullptr;

  auto descs = std::make_unique<TVolumeDescs>();
  // Only disks and volumes of this machine can be one of its lettered volumes; an image never
  // is, so it does not make the list open every volume of the machine.
  const bool match_letters = Drive.DriveKind() == 0 || Drive.DriveKind() == 1;
  std::array<std::unique_ptr<TBootSectorBlock>, 27> letters;
  if (match_letters) letters = SharedList.Get_Logical_BootSectors();
  const TDriveClassDesc* volume_class = Drive_Class(dcLogicalDisk);
  for (int i = 0; i < BootSectors->Count(); ++i) {
    try {
      auto desc = std::make_unique<TVolumeDesc>(&Drive, BootSectors->GetInt64(i));
      if (match_letters) {
        for (size_t n = 1; n <= 26 && desc->DriveLetter.empty(); ++n) {
          if (!letters[n] || std::memcmp(letters[n]->data(), desc->OriginalBootSector.data(),
                                         desc->OriginalBootSector.size()) != 0)
            continue;
          // The volume's own name: its kernel name ("sda1:") here, where volumes have no
          // letters.
          const TLowLevelDrive* volume =
              SharedList.Get_Drive(TTaggedValue(static_cast<int64_t>(n)), volume_class);
          if (volume != nullptr) desc->DriveLetter = volume->Info_Drive_Letter();
        }
      }
      if (desc->DriveLetter.empty()) desc->DriveLetter = "?:";
      descs->Add(std::move(desc));
    } catch (const std::exception&) {
      // A sector that is no usable boot sector is simply not a volume.
    }
  }
  return descs;
}

}  // namespace quarvel
