// The NTFS boot sector as a record, and the tests that decide whether a sector is one: a quick
// look at the signature for a drive's first sector, and a plausibility test of the geometry
// before a volume description is built on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quarvel {

// On-disk fields are little-endian; the record is read by copying the bytes.
static_assert(std::endian::native == std::endian::little);

#pragma pack(push, 1)
struct TNtBoot {
  uint8_t Jump[3];
  char MagicNtfs[8];
  uint16_t BytesPerSector;
  uint8_t SecsPerCluster;
  uint8_t Dummy_e_14[7];
  uint8_t MediaDesc;
  uint16_t SecsPerFat;
  uint16_t SecsPerTrack;
  uint16_t Heads;
  int64_t HiddenSectors;
  uint8_t Unknown_24_25[2];
  uint8_t PhysicalDrive;
  uint8_t UnKnown_27;
  int64_t SecsInVolume;
  int64_t Mft1stCluster;
  int64_t MftMirr1stCluster;
  int32_t MftRecSize;
  int32_t IndexBufferSize;
  uint32_t SerialNo;
  uint8_t Unknown_4c_4f[4];
  uint8_t Dummy_50_5c[13];
  uint8_t Bootroutine[417];
  uint16_t MagicBoot;
};
#pragma pack(pop)

static_assert(sizeof(TNtBoot) == 512);
static_assert(offsetof(TNtBoot, HiddenSectors) == 28);
static_assert(offsetof(TNtBoot, SecsInVolume) == 40);
static_assert(offsetof(TNtBoot, MftRecSize) == 64);
static_assert(offsetof(TNtBoot, Bootroutine) == 93);
static_assert(offsetof(TNtBoot, MagicBoot) == 510);

// The record of the 512 bytes at P.
TNtBoot Read_NtBoot(const uint8_t* P);

// "NTFS" at byte 3 and the boot signature.
bool Is_Ntfs_Boot_Sector_Quick(const uint8_t* P);

// 512-byte sectors per declared sector: 2, 4 or 8 for 1024, 2048 and 4096 bytes, 1 otherwise.
int64_t Ntfs_Sector_Factor(const TNtBoot& B);
// Sectors per cluster in 512-byte sectors; ERangeError when that exceeds 255.
int64_t Ntfs_Spc512(const TNtBoot& B);
// Volume size in 512-byte sectors; -1 when that does not fit 64 bits.
int64_t Ntfs_Total512(const TNtBoot& B);

// Size, cluster count and MFT positions within what a real volume can have. ERangeError as
// Ntfs_Spc512.
bool Is_Ntfs_Plausible(const TNtBoot& B);

}  // namespace quarvel
