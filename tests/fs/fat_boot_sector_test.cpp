/*
 * Checks the FAT boot-sector readers against sectors made by the FatBoot builder. Each test starts
 * from Fat16_Boot or Fat32_Boot, changes a few fields, turns them into sector bytes with Bytes()
 * and passes the raw pointer to Fat_Type, the field readers or Is_Fat_Boot_Sector and
 * Is_Fat32_Boot_Sector. The table-driven cases carry a label that names the case when a check
 * fails.
 */
#include "fs/fat_boot_sector.h"

#include <gtest/gtest.h>

#include <functional>

#include "boot_sector_builder.h"

namespace quarvel {
namespace {

using testing::Fat16_Boot;
using testing::Fat32_Boot;
using testing::FatBoot;

// One Fat_Type input: the label and size fields written over a Fat16_Boot sector, with the FAT
// width expected back.
struct TypeCase {
  std::string_view Label;
  uint8_t Spc;
  uint16_t Total16;
  uint32_t Total32;
  int Expected;
};

TEST(FatType, LabelDecidesUnlessAFat16LabelSitsOnAFat12SizedVolume) {
  // With a FAT16 label the cluster count, total divided by sectors per cluster, decides: 32768
  // sectors of 8 give 4096 clusters and FAT12, while 32776 give 4097 and FAT16. Without a known
  // label the cut lies elsewhere: 32639 sectors of 4 still give FAT12 and 32640 give FAT16.
  const TypeCase cases[] = {
      {"FAT12", 4, 60000, 0, 12},     // the label wins even on a large volume
      {"FAT16", 1, 4000, 0, 12},      // too few clusters for FAT16
      {"FAT16", 1, 4097, 0, 16},      //
      {"FAT16", 8, 32768, 0, 12},     // exactly 4096 clusters
      {"FAT16", 8, 32776, 0, 16},     // 4097 clusters
      {"FAT16", 16, 4000, 0, 16},     // 16 sectors per cluster is never FAT12
      {"FAT16", 0, 100, 0, 16},       // no division by a zero cluster size
      {"FAT16", 1, 0, 4000, 12},      // the 32-bit total when the 16-bit one is 0
      {"FAT16XYZ", 4, 65535, 0, 16},  // only the first five characters count
      {"FAT12XYZ", 4, 65535, 0, 12},  //
      {"FAT", 4, 32639, 0, 12},       // without a known label the size decides
      {"FAT", 4, 32640, 0, 16},       //
      {"", 4, 0, 40000, 16},          //
      {"MSDOS5.0", 4, 0, 20000, 12},  //
  };
  for (const auto& c : cases) {
    FatBoot b = Fat16_Boot();
    b.Label = c.Label;
    b.Spc = c.Spc;
    b.Total16 = c.Total16;
    b.Total32 = c.Total32;
    EXPECT_EQ(c.Expected, Fat_Type(b.Bytes().data()))
        << c.Label << " spc " << int{c.Spc} << " total " << c.Total16 << "/" << c.Total32;
  }
}

TEST(FatBootSector, ReadersTakeTheirFieldsFromTheDocumentedOffsets) {
  // Fat32_Boot supplies 512 bytes per sector, 8 sectors per cluster, 2 FATs and the FAT32 label.
  // The fields set here hold a different byte in each position, so a reader that takes the wrong
  // offset or byte order gets a different number.
  FatBoot b = Fat32_Boot();
  b.Reserved = 0x1234;
  b.Total32 = 0x01020304;
  b.SecsPerFat32 = 0x0A0B0C0D;
  b.RootCluster = 0x11223344;
  const auto s = b.Bytes();
  EXPECT_EQ(512, Fat_Bytes_Per_Sector(s.data()));
  EXPECT_EQ(8, Fat_Sectors_Per_Cluster(s.data()));
  EXPECT_EQ(0x1234, Fat_Reserved_Sectors(s.data()));
  EXPECT_EQ(2, Fat_Number_Of_Fats(s.data()));
  EXPECT_EQ(0x01020304u, Fat_Total_Sectors(s.data()));
  EXPECT_EQ(0x0A0B0C0Du, Fat32_Sectors_Per_Fat(s.data()));
  EXPECT_EQ(0x11223344u, Fat32_Root_Cluster(s.data()));
  EXPECT_EQ("FAT32", Fat32_Type_Text(s.data()));
  EXPECT_EQ(0xAA55, Boot_Signature(s.data()));
  // Total32 is still set, so getting 777 shows that a nonzero 16-bit count takes priority.
  b.Total16 = 777;
  EXPECT_EQ(777u, Fat_Total_Sectors(b.Bytes().data())) << "the 16-bit total wins when set";
}

// A named edit of a default sector, and whether the boot-sector test should still accept the
// result.
struct MutationCase {
  const char* What;
  std::function<void(FatBoot&)> Change;
  bool Expected;
};

TEST(FatBootSector, Fat1216TestNeedsEveryMark) {
  const MutationCase cases[] = {
      {"unchanged", [](FatBoot&) {}, true},
      {"no boot signature", [](FatBoot& b) { b.Signature = 0x55AA; }, false},
      {"no extended boot signature", [](FatBoot& b) { b.ExtSignature = 0x28; }, false},
      {"1024 bytes per sector", [](FatBoot& b) { b.BytesPerSector = 1024; }, false},
      {"0 bytes per sector", [](FatBoot& b) { b.BytesPerSector = 0; }, false},
      {"0 sectors per cluster", [](FatBoot& b) { b.Spc = 0; }, false},
      {"3 sectors per cluster", [](FatBoot& b) { b.Spc = 3; }, false},
      {"255 sectors per cluster", [](FatBoot& b) { b.Spc = 255; }, false},
      {"128 sectors per cluster", [](FatBoot& b) { b.Spc = 128; }, true},
      {"1 FAT", [](FatBoot& b) { b.Fats = 1; }, false},
      {"3 FATs", [](FatBoot& b) { b.Fats = 3; }, false},
  };
  // Only powers of two up to 128 sectors per cluster, exactly 512 bytes per sector, two FATs and
  // both signatures pass. The second check shows that a FAT16 sector is never accepted as FAT12,
  // whatever was changed.
  for (const auto& c : cases) {
    FatBoot b = Fat16_Boot();
    c.Change(b);
    const auto s = b.Bytes();
    EXPECT_EQ(c.Expected, Is_Fat_Boot_Sector(s.data(), 16)) << c.What;
    EXPECT_FALSE(Is_Fat_Boot_Sector(s.data(), 12)) << c.What << ": the type must match";
  }
}

TEST(FatBootSector, Fat12AllowsOnlyUpTo8SectorsPerCluster) {
  FatBoot b = Fat16_Boot();
  b.Label = "FAT12";
  for (uint8_t spc : {1, 2, 4, 8}) {
    b.Spc = spc;
    EXPECT_TRUE(Is_Fat_Boot_Sector(b.Bytes().data(), 12)) << int{spc};
  }
  // 16 sectors per cluster fails for both widths. The FAT12 label keeps the type at 12, so the
  // FAT16 check refuses the sector, and the FAT12 check refuses it for its cluster size.
  b.Spc = 16;
  EXPECT_FALSE(Is_Fat_Boot_Sector(b.Bytes().data(), 12));
  EXPECT_FALSE(Is_Fat_Boot_Sector(b.Bytes().data(), 16));
}

TEST(FatBootSector, Fat32TestNeedsEveryMark) {
  const MutationCase cases[] = {
      {"unchanged", [](FatBoot&) {}, true},
      {"1 sector per cluster", [](FatBoot& b) { b.Spc = 1; }, false},
      {"2 sectors per cluster", [](FatBoot& b) { b.Spc = 2; }, true},
      {"128 sectors per cluster", [](FatBoot& b) { b.Spc = 128; }, true},
      {"6 sectors per cluster", [](FatBoot& b) { b.Spc = 6; }, false},
      {"label FAT16", [](FatBoot& b) { b.Label = "FAT16"; }, false},
      {"label FAT32XY", [](FatBoot& b) { b.Label = "FAT32XY"; }, true},
      {"no extended boot signature", [](FatBoot& b) { b.ExtSignature = 0; }, false},
      {"no boot signature", [](FatBoot& b) { b.Signature = 0; }, false},
      {"4096 bytes per sector", [](FatBoot& b) { b.BytesPerSector = 4096; }, false},
      {"1 FAT", [](FatBoot& b) { b.Fats = 1; }, false},
  };
  // FAT32 needs at least 2 sectors per cluster as a power of two, a label that starts with FAT32,
  // 512-byte sectors, two FATs and both signatures.
  for (const auto& c : cases) {
    FatBoot b = Fat32_Boot();
    c.Change(b);
    EXPECT_EQ(c.Expected, Is_Fat32_Boot_Sector(b.Bytes().data())) << c.What;
  }
  // A well-formed FAT16 sector is not FAT32.
  EXPECT_FALSE(Is_Fat32_Boot_Sector(Fat16_Boot().Bytes().data()));
}

}  // namespace
}  // namespace quarvel
