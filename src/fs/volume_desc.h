// TVolumeDesc: the geometry of one FAT12, FAT16, FAT32 or NTFS volume in absolute 512-byte
// sectors of its drive, built from the volume's boot sector, so that any sector of the drive
// can be told in words (boot sector, FAT copy and entry, root directory, cluster number).
//
// A description is immutable once made; its fields are public so callers can show them all.
// Fields a volume type does not use stay 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fs/region_type.h"

namespace quarvel {

class TLowLevelDrive;

class TVolumeDesc {
 public:
  // Describes the volume whose boot sector is sector BootSector of ADrive. P holds the 512
  // bytes of that sector; when it is nullptr the sector is read from ADrive. An NTFS boot
  // sector must carry the name "NTFS" besides a plausible geometry.
  //
  // A sector that cannot be read or is no FAT or NTFS boot sector throws EAbort (silent). A
  // cluster size that is no power of two up to 128 throws ENotifyException "Cannot create
  // volume information"; an NTFS cluster beyond 255 sectors ERangeError.
  //
  // BootSector is a full 64-bit sector number: volumes beyond 2^31 sectors are described where
  // they are, not at their number's low 32 bits. A negative number, or one beyond 2^48, is
  // never a boot sector.
  TVolumeDesc(TLowLevelDrive* ADrive, int64_t BootSector, const uint8_t* P = nullptr);

  // First sector of cluster Cl; ERangeError when that does not fit 32 bits.
  int32_t Cluster_To_Sector(int32_t Cl) const;
  // Cluster of sector Sec, truncating towards 0 (sectors before cluster 0 give negative or
  // rounded-up numbers). ENotifyException when ClusterSize is 0.
  int64_t Sector_To_Cluster(int64_t Sec) const;
  // "x00000002 (2)".
  std::string Sector_To_Cluster_Info(int64_t Sec) const;
  // The region Sec lies in. There is no upper bound: whether Sec belongs to this volume at all
  // is the volume list's question.
  TRegionType Sector_To_Region(int64_t Sec) const;
  // "Boot sector", "Fat1 x0100 (256)", "Root directory", "Cluster x00000002 (2)" ...
  std::string Sector_To_Region_Info(int64_t Sec) const;
  // The FAT entry holding byte i of a FAT (for FAT12 an entry may start in the byte before).
  int64_t FatOffset_To_EntryNo(int64_t i) const;
  // "x0100 (256)", with as many hexadecimal digits as a FAT entry of this width has.
  std::string FatOffset_To_EntryNo_Info(int64_t i) const;
  // "?: 8 MB (16,384 sectors), FAT16, 1 sec/cluster, start at 0": the map's volume text.
  std::string Get_Info2() const;
  int64_t Total_Sectors() const { return SecsInVolume; }
  int64_t Last_Sector() const { return Sector0 + SecsInVolume - 1; }
  // The volume part of the external explorer's command line; ERangeError for values the
  // explorer takes as 32-bit that do not fit.
  std::string Get_Fathomer_Param(bool WithRDStart) const;

  // "X:" when a logical volume of the system has the same boot sector, else "?:".
  std::string DriveLetter;
  // "BOOT32", "BOOT16" or "NTFS".
  std::string Name;
  // 12, 16 or 32 for FAT, 7 for NTFS.
  uint8_t FS = 0;
  int64_t Sector0 = 0;
  // Where cluster 0 would begin; NTFS counts clusters from the boot sector.
  int64_t Cluster0 = 0;
  // In 512-byte sectors.
  int64_t ClusterSize = 0;
  int64_t Fat1 = 0;
  int64_t Fat2 = 0;
  int64_t SecsInFat = 0;
  int64_t RootDirCluster = 0;
  int64_t RootDirSector = 0;
  int32_t RootDirEntries = 0;
  // After the root directory (FAT12/16) or the FATs (FAT32).
  int64_t DataRegion = 0;
  int64_t Mft1stCluster = 0;
  int64_t MftMirr1stCluster = 0;
  // In bytes.
  int64_t MftRecSize = 0;
  int64_t IndexRecSize = 0;
  // In 512-byte sectors, also for NTFS volumes that declare larger sectors, so that
  // Last_Sector is a sector of the map.
  int64_t SecsInVolume = 0;
  // Not owned.
  TLowLevelDrive* Drive = nullptr;
  std::array<uint8_t, 512> OriginalBootSector{};
};

}  // namespace quarvel
