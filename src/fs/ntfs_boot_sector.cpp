/*
 * Copies a 512-byte sector into TNtBoot and tests it. Ntfs_Sector_Factor converts the declared
 * sector size into 512-byte units, so the limits hold for any sector size. Is_Ntfs_Plausible
 * combines Ntfs_Spc512 and Ntfs_Total512, then bounds the total size, the cluster count and both
 * MFT start clusters.
 */
#include "fs/ntfs_boot_sector.h"

#include <cstring>

#include "foundation/exceptions.h"
#include "fs/fat_boot_sector.h"

namespace quarvel {

namespace {

// 2^37 sectors of 512 bytes is 64 TiB.
constexpr int64_t kMaxTotal512 = int64_t{1} << 37;
constexpr int64_t kMaxClusters = int64_t{1} << 34;

bool In_Range(int64_t Value, int64_t High) {
  return Value >= 0 && Value <= High;
}

}  // namespace

TNtBoot Read_NtBoot(const uint8_t* P) {
  TNtBoot b;
  // Copying the bytes avoids unaligned reads of the packed fields.
  std::memcpy(&b, P, sizeof b);
  return b;
}

bool Is_Ntfs_Boot_Sector_Quick(const uint8_t* P) {
  return std::memcmp(P + 3, "NTFS", 4) == 0 && Boot_Signature(P) == kBootSignature;
}

int64_t Ntfs_Sector_Factor(const TNtBoot& B) {
  switch (B.BytesPerSector) {
    case 1024:
      return 2;
    case 2048:
      return 4;
    case 4096:
      return 8;
    default:
      return 1;
  }
}

int64_t Ntfs_Spc512(const TNtBoot& B) {
  // For example, 128 sectors per cluster at 4096 bytes gives 1024, and 64 at 2048 gives 256; both
  // throw.
  const int64_t spc = B.SecsPerCluster * Ntfs_Sector_Factor(B);
  if (spc > 255) throw ERangeError("Range check error");
  return spc;
}

int64_t Ntfs_Total512(const TNtBoot& B) {
  int64_t total;
  // On overflow, -1 fails the In_Range test below.
  if (__builtin_mul_overflow(B.SecsInVolume, Ntfs_Sector_Factor(B), &total)) return -1;
  return total;
}

bool Is_Ntfs_Plausible(const TNtBoot& B) {
  const int64_t spc = Ntfs_Spc512(B);
  // A size whose 512-byte count overflows is far beyond the limit, as is a negative one.
  const int64_t total = Ntfs_Total512(B);
  // A spc of 0 yields 0 clusters instead of dividing by zero.
  const int64_t clusters = spc == 0 ? 0 : total / spc;
  return In_Range(total, kMaxTotal512) && In_Range(clusters, kMaxClusters) &&
         In_Range(B.Mft1stCluster, kMaxClusters) && In_Range(B.MftMirr1stCluster, kMaxClusters);
}

}  // namespace quarvel
