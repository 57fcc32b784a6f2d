// The step that turns a drive's partition start sectors into volume descriptions, shared by
// the main window and the command line.
#pragma once

#include <memory>

#include "foundation/list64.h"
#include "fs/volume_descs.h"

namespace quarvel {

class TDriveList;
class TLowLevelDrive;

// One description per boot sector in BootSectors (in list order) that is a FAT12, FAT16,
// FAT32 or NTFS boot sector; any other, unreadable or unusable one is skipped silently. When
// the list is absent or empty and sector 0 of the drive is itself such a boot sector (a volume
// opened directly, or a volume image), that sector stands for the list.
//
// On a physical disk or a logical volume, a description whose boot sector equals sector 0 of
// one of SharedList's logical volumes (loaded here on first use) gets that volume's name, its
// Info_Drive_Letter ("sda1:" for a volume of this machine); all others get "?:".
//
// Returns nullptr only for an absent list when sector 0 is no boot sector either: the caller
// then keeps the descriptions it has. An empty list gives an empty set of descriptions, so a
// drive without volumes never shows the previous drive's.
std::unique_ptr<TVolumeDescs> Retrieve_Boot_Sectors(TLowLevelDrive& Drive,
                                                    std::unique_ptr<TList64> BootSectors,
                                                    TDriveList& SharedList);

// Whether Sector (512 bytes) is a boot sector a description could be built on: FAT12/16, FAT32,
// or one that says it is NTFS.
bool Is_Volume_Boot_Sector(const uint8_t* Sector);

}  // namespace quarvel
