// Which part of a volume a sector lies in, as the map's hover text names it.
#pragma once

namespace quarvel {

enum TRegionType {
  reg_Invalid,     // before the volume
  reg_Reserved,    // between the boot sector and the first FAT
  reg_BootRecord,  // the volume's first sector
  reg_Fat1,
  reg_Fat2,
  reg_RootDir,  // the fixed root directory of FAT12 and FAT16
  reg_Cluster,  // the cluster area (everything after the boot sector on NTFS)
};

}  // namespace quarvel
