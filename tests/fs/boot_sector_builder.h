// Boot sectors built in code for the cases the formatting tools never write: wrong signatures,
// odd cluster sizes, labels that lie about the FAT type, absurd NTFS geometry. Defaults
// describe a typical valid sector; a test changes only the field it is about.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fixtures/sector_builder.h"

namespace quarvel::testing {

// A FAT boot sector. Fat32 places the extended signature and the type label where FAT32 keeps
// them (66, 82) and the sectors per FAT in the 32-bit field; otherwise at 38 and 54.
struct FatBoot {
  bool Fat32 = false;
  uint16_t BytesPerSector = 512;
  uint8_t Spc = 4;
  uint16_t Reserved = 1;
  uint8_t Fats = 2;
  uint16_t RootEntries = 512;
  uint16_t Total16 = 0;
  uint32_t Total32 = 0;
  uint16_t SecsPerFat16 = 0;
  uint32_t SecsPerFat32 = 0;
  uint32_t RootCluster = 0;
  uint8_t ExtSignature = 0x29;
  std::string_view Label = "FAT16";
  uint16_t Signature = 0xAA55;

  SectorBytes Bytes() const {
    SectorBytes s{};
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    std::memcpy(&s[3], "mkfs.fat", 8);
    Put16(&s[11], BytesPerSector);
    s[13] = Spc;
    Put16(&s[14], Reserved);
    s[16] = Fats;
    Put16(&s[17], RootEntries);
    Put16(&s[19], Total16);
    s[21] = 0xF8;
    Put16(&s[22], SecsPerFat16);
    Put32(&s[32], Total32);
    if (Fat32) {
      Put32(&s[36], SecsPerFat32);
      Put32(&s[44], RootCluster);
      s[66] = ExtSignature;
      Put_Padded(&s[82], Label, 8);
    } else {
      s[38] = ExtSignature;
      Put_Padded(&s[54], Label, 8);
    }
    Put16(&s[510], Signature);
    return s;
  }
};

// FAT16, 4 sectors per cluster, 1 reserved, 2 x 32 sectors per FAT, 512 root entries,
// 32768 sectors.
inline FatBoot Fat16_Boot() {
  return FatBoot{.Spc = 4, .Total16 = 32768, .SecsPerFat16 = 32};
}

// FAT32, 8 sectors per cluster, 32 reserved, 2 x 500 sectors per FAT, root at cluster 2,
// 500000 sectors.
inline FatBoot Fat32_Boot() {
  return FatBoot{.Fat32 = true,
                 .Spc = 8,
                 .Reserved = 32,
                 .RootEntries = 0,
                 .Total32 = 500000,
                 .SecsPerFat32 = 500,
                 .RootCluster = 2,
                 .Label = "FAT32"};
}

// An NTFS boot sector: 512-byte sectors, 8 per cluster, MFT at cluster 4, mirror at 1535,
// 1 KiB records (0xF6) and 4 KiB index records (0xF4).
struct NtfsBoot {
  uint16_t BytesPerSector = 512;
  uint8_t Spc = 8;
  int64_t SecsInVolume = 24575;
  int64_t Mft = 4;
  int64_t MftMirr = 1535;
  int32_t MftRec = 0xF6;
  int32_t IndexRec = 0xF4;
  std::string_view Magic = "NTFS    ";
  uint16_t Signature = 0xAA55;

  SectorBytes Bytes() const {
    SectorBytes s{};
    s[0] = 0xEB;
    s[1] = 0x52;
    s[2] = 0x90;
    Put_Padded(&s[3], Magic, 8);
    Put16(&s[11], BytesPerSector);
    s[13] = Spc;
    s[21] = 0xF8;
    Put64(&s[40], static_cast<uint64_t>(SecsInVolume));
    Put64(&s[48], static_cast<uint64_t>(Mft));
    Put64(&s[56], static_cast<uint64_t>(MftMirr));
    Put32(&s[64], static_cast<uint32_t>(MftRec));
    Put32(&s[68], static_cast<uint32_t>(IndexRec));
    Put16(&s[510], Signature);
    return s;
  }
};

// A drive image of Sectors zero sectors with Sector copied to sector At.
inline std::vector<uint8_t> Image_With(int64_t Sectors, int64_t At, const SectorBytes& Sector) {
  std::vector<uint8_t> bytes(static_cast<size_t>(Sectors) * 512);
  std::copy(Sector.begin(), Sector.end(), bytes.begin() + At * 512);
  return bytes;
}

}  // namespace quarvel::testing
