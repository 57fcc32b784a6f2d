/*
 * Builds a volume's geometry from a copy of its boot sector and uses it to answer questions about
 * sectors of the drive. The constructor tries FAT32 first, then FAT12/16, then NTFS, and fills the
 * fields in absolute 512-byte sectors. The query methods only read those fields, so any of them
 * may be called, in any order, once construction has succeeded. Sector_To_Region_Info picks the
 * region and then hands off to the FAT-entry or cluster text builders. Get_Info2 and
 * Get_Fathomer_Param format the same fields for the map and the external explorer, and arithmetic
 * that could leave 64 or 32 bits ends in ERangeError.
 */
#include "fs/volume_desc.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "drive/low_level_drive.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "fs/fat_boot_sector.h"
#include "fs/ntfs_boot_sector.h"

namespace quarvel {

namespace {

constexpr int64_t kMaxBootSector = int64_t{1} << 48;

// Shared by every overflow check here, so all of them raise the same ERangeError.
[[noreturn]] void Range_Error() {
  throw ERangeError("Range check error");
}

// Narrows to 32 bits for the callers that must return or pass an int32; a value outside that range
// throws instead of wrapping.
int32_t To_Int32(int64_t Value) {
  if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
    Range_Error();
  return static_cast<int32_t>(Value);
}

// A power of two has a single bit set, so Size & (Size - 1) clears it to 0: 64 & 63 is 0, while 48
// & 47 is 32.
bool Valid_Cluster_Size(int64_t Size) {
  return Size >= 1 && Size <= 128 && (Size & (Size - 1)) == 0;
}

}  // namespace

TVolumeDesc::TVolumeDesc(TLowLevelDrive* ADrive, int64_t BootSector, const uint8_t* P)
    : Sector0(BootSector), Drive(ADrive) {
  // No drive reaches 2^48 sectors (128 PiB); the limit keeps every sum of fields far from
  // overflowing for any number a caller passes with a sector of its own.
  if (BootSector < 0 || BootSector > kMaxBootSector) throw EAbort("Operation aborted");
  if (P == nullptr) {
    uint16_t code = 0;
    if (Drive != nullptr) P = Drive->Get_Read_Ptr(Sector0, code);
    if (P == nullptr) throw EAbort("Operation aborted");
  }
  // The cache may reuse the sector's buffer on the next read; keep a copy and work on it.
  std::memcpy(OriginalBootSector.data(), P, OriginalBootSector.size());
  const uint8_t* b = OriginalBootSector.data();

  // FAT32 is tried before the 12/16 test; its root directory lives in a cluster, so RootDirEntries
  // is 0 and the data region follows the FATs directly.
  if (Is_Fat32_Boot_Sector(b)) {
    FS = 32;
    const int64_t reserved = Fat_Reserved_Sectors(b);
    Fat1 = Sector0 + reserved;
    ClusterSize = Fat_Sectors_Per_Cluster(b);
    // The 16-bit FAT size is used when it is nonzero, and the 32-bit one otherwise.
    SecsInFat = Fat_Sectors_Per_Fat16(b) != 0 ? Fat_Sectors_Per_Fat16(b) : Fat32_Sectors_Per_Fat(b);
    Fat2 = Fat1 + SecsInFat;
    DataRegion = Fat1 + 2 * SecsInFat;
    // Clusters are numbered from 2, so cluster 0 lies two clusters before the data region: with
    // Sector0 63, 32 reserved sectors, 1000 sectors per FAT and 8 per cluster, Fat1 is 95,
    // DataRegion 2095 and Cluster0 2079, so root cluster 2 gives RootDirSector 2095.
    Cluster0 = DataRegion - 2 * ClusterSize;
    RootDirCluster = Fat32_Root_Cluster(b);
    RootDirSector = Cluster0 + ClusterSize * RootDirCluster;
    RootDirEntries = 0;
    SecsInVolume = Fat_Total_Sectors(b);
    Name = "BOOT32";
  } else if (const int type = Fat_Type(b); Is_Fat_Boot_Sector(b, type)) {
    FS = static_cast<uint8_t>(type);
    Fat1 = Sector0 + Fat_Reserved_Sectors(b);
    ClusterSize = Fat_Sectors_Per_Cluster(b);
    SecsInFat = Fat_Sectors_Per_Fat16(b);
    Fat2 = Fat1 + SecsInFat;
    RootDirSector = Fat1 + 2 * SecsInFat;
    RootDirEntries = Fat_Root_Entries(b);
    // Each root entry takes 32 bytes, rounded up to whole sectors: 512 entries fill 32 sectors,
    // and a single entry still takes 1.
    DataRegion = RootDirSector + (32 * int64_t{RootDirEntries} + 511) / 512;
    Cluster0 = DataRegion - 2 * ClusterSize;
    RootDirCluster = 0;
    SecsInVolume = Fat_Total_Sectors(b);
    Name = "BOOT16";
  } else if (const TNtBoot nt = Read_NtBoot(b);
             Is_Ntfs_Boot_Sector_Quick(b) && Is_Ntfs_Plausible(nt)) {
    // The name is checked too: without it the bytes of a FAT32 boot sector that failed the
    // FAT32 test (1 sector per cluster) pass for a plausible NTFS geometry.
    FS = 7;
    ClusterSize = Ntfs_Spc512(nt);
    // NTFS counts clusters from its boot sector, and the FAT fields stay 0, which makes
    // Sector_To_Region call every later sector a cluster.
    Cluster0 = Sector0;
    Mft1stCluster = nt.Mft1stCluster;
    MftMirr1stCluster = nt.MftMirr1stCluster;
    // The marker value maps to a fixed size; any other value counts clusters, so 8 sectors per
    // cluster and a value of 1 give 4096 bytes.
    MftRecSize = nt.MftRecSize == 0xF6 ? 1024 : ClusterSize * nt.MftRecSize * 512;
    IndexRecSize = nt.IndexBufferSize == 0xF4 ? 4096 : ClusterSize * nt.IndexBufferSize * 512;
    Name = "NTFS";
    SecsInVolume = Ntfs_Total512(nt);
  } else {
    throw EAbort("Operation aborted");
  }
  // Checked after every branch, so it also rejects a 0 that would make Sector_To_Cluster divide by
  // zero.
  if (!Valid_Cluster_Size(ClusterSize)) throw ENotifyException("Cannot create volume information");
}

int32_t TVolumeDesc::Cluster_To_Sector(int32_t Cl) const {
  int64_t sector;
  // Cl * ClusterSize + Cluster0 is computed in 64 bits with both steps checked, then narrowed:
  // cluster 2 with 8 sectors per cluster and Cluster0 2079 gives 2095.
  if (__builtin_mul_overflow(int64_t{Cl}, ClusterSize, &sector) ||
      __builtin_add_overflow(sector, Cluster0, &sector))
    Range_Error();
  return To_Int32(sector);
}

int64_t TVolumeDesc::Sector_To_Cluster(int64_t Sec) const {
  if (ClusterSize == 0) throw ENotifyException("Cluster_To_Sector: Division by 0");
  int64_t offset;
  if (__builtin_sub_overflow(Sec, Cluster0, &offset)) Range_Error();
  // Dividing the smallest int64 by -1 overflows, so that single pair is refused before the
  // division.
  if (ClusterSize == -1 && offset == std::numeric_limits<int64_t>::min()) Range_Error();
  return offset / ClusterSize;
}

std::string TVolumeDesc::Sector_To_Cluster_Info(int64_t Sec) const {
  const int64_t cluster = Sector_To_Cluster(Sec);
  return Format("x%.8x (%d)", {cluster, cluster});
}

TRegionType TVolumeDesc::Sector_To_Region(int64_t Sec) const {
  // The tests run in ascending order of region start, so each one only needs an upper bound; the
  // boot sector is tested before Reserved because it also lies below Fat1.
  if (Sec < Sector0) return reg_Invalid;
  if (Sec == Sector0) return reg_BootRecord;
  if (Sec < Fat1) return reg_Reserved;
  if (Sec < Fat2) return reg_Fat1;
  if (Sec < Fat2 + SecsInFat) return reg_Fat2;
  // FAT32 has no fixed root directory, so everything after its second FAT is cluster area.
  if (FS != 32 && Sec < DataRegion) return reg_RootDir;
  return reg_Cluster;
}

std::string TVolumeDesc::Sector_To_Region_Info(int64_t Sec) const {
  switch (Sector_To_Region(Sec)) {
    case reg_Invalid:
      return "Invalid";
    case reg_Reserved:
      return "Reserved";
    case reg_BootRecord:
      return "Boot sector";
    case reg_Fat1:
      // The byte offset into the FAT copy is the sector distance times 512 bytes.
      return "Fat1 " + FatOffset_To_EntryNo_Info((Sec - Fat1) * 512);
    case reg_Fat2:
      return "Fat2 " + FatOffset_To_EntryNo_Info((Sec - Fat2) * 512);
    case reg_RootDir:
      return "Root directory";
    case reg_Cluster:
      break;
  }
  return "Cluster " + Sector_To_Cluster_Info(Sec);
}

int64_t TVolumeDesc::FatOffset_To_EntryNo(int64_t i) const {
  switch (FS) {
    // FAT12 entries take a byte and a half: byte 7 gives 7 / 3 * 2 + 1 * 2 / 3 = 4 + 0 = 4.
    case 12:
      // 2 * i / 3 without the doubling overflowing.
      return i / 3 * 2 + i % 3 * 2 / 3;
    case 16:
      return i / 2;
    default:
      // FAT32, and any other width, takes 4 bytes per entry.
      return i / 4;
  }
}

std::string TVolumeDesc::FatOffset_To_EntryNo_Info(int64_t i) const {
  const int64_t entry = FatOffset_To_EntryNo(i);
  // FS / 4 sets the number of digits: 3 for FAT12, 4 for FAT16, 8 for FAT32.
  return Format("x%.*x (%d)", {FS / 4, entry, entry});
}

std::string TVolumeDesc::Get_Info2() const {
  const std::string type = FS == 7 ? std::string("NTFS") : Format("FAT%d", {FS});
  // Sectors are 512 bytes, so halving gives KiB and dividing by 1024 gives MB: 16,384 sectors give
  // 8 MB.
  return Format("%s %.0n MB (%.0n sectors), %s, %d sec/cluster, start at %.0n",
                {DriveLetter, static_cast<double>(Total_Sectors()) / 2 / 1024, Total_Sectors(),
                 type, ClusterSize, Sector0});
}

std::string TVolumeDesc::Get_Fathomer_Param(bool WithRDStart) const {
  if (FS == 12 || FS == 16 || FS == 32) {
    // s0 lies 32 sectors before the first FAT on FAT32 and 1 sector before it otherwise, clamped
    // at 0 when the FAT starts earlier.
    const int64_t start = std::max<int64_t>(0, Fat1 - (FS == 32 ? 32 : 1));
    // dr, Cluster0 plus two clusters, equals DataRegion by construction.
    std::string text =
        Format("/Vname=%s,fs=%d,s0=%d,c0=%d,cs=%d,f1=%d,f2=%d,fs=%d,rc=%d,rs=%d,re=%d,dr=%d",
               {FS == 32 ? "BOOT32" : "BOOT16", FS, start, Cluster0, ClusterSize,
                std::max<int64_t>(0, Fat1), std::max<int64_t>(0, Fat2), SecsInFat,
                To_Int32(RootDirCluster), To_Int32(RootDirSector), RootDirEntries,
                To_Int32(Cluster0 + 2 * ClusterSize)});
    if (WithRDStart) text += Format(" /s%d /w3", {To_Int32(RootDirSector)});
    return text;
  }
  // For NTFS, s0 and c0 both carry Cluster0, which is the boot sector.
  std::string text = Format("/Vname=%s,fs=%d,s0=%d,c0=%d,cs=%d,m1=%d,m2=%d,ms=%d,is=%d",
                            {"NTFS", FS, Cluster0, Cluster0, ClusterSize, Mft1stCluster,
                             MftMirr1stCluster, MftRecSize, IndexRecSize});
  // The explorer takes the MFT's first sector as a 32-bit number, asked for or not.
  int64_t mft;
  // The product and sum are checked in 64 bits before To_Int32 narrows them, so an MFT beyond 2^31
  // sectors throws ERangeError instead of passing a wrapped number.
  if (__builtin_mul_overflow(Mft1stCluster, ClusterSize, &mft) ||
      __builtin_add_overflow(mft, Cluster0, &mft))
    Range_Error();
  const int32_t mft_sector = To_Int32(mft);
  if (WithRDStart) text += Format(" /s%d /w11", {mft_sector});
  return text;
}

}  // namespace quarvel
