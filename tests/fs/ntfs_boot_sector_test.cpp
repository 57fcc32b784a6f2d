/*
 * Exercises the NTFS boot-sector code on sectors made by NtfsBoot. Read_NtBoot turns the bytes
 * into a TNtBoot record; the quick test works on the raw bytes, while Is_Ntfs_Plausible and
 * Ntfs_Spc512 work on that record. The builder's defaults describe a small valid volume, and each
 * case changes only the fields it is about.
 */
#include "fs/ntfs_boot_sector.h"

#include <gtest/gtest.h>

#include <functional>

#include "boot_sector_builder.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::NtfsBoot;

TEST(NtfsBootSector, RecordMapsTheFieldsOfTheSector) {
  NtfsBoot b;
  b.SecsInVolume = 0x0102030405060708;
  b.Mft = 0x1122334455;
  // Unary + yields each field as a plain number, so EXPECT_EQ compares values and prints the
  // byte-sized fields as integers.
  const TNtBoot r = Read_NtBoot(b.Bytes().data());
  EXPECT_EQ(0, std::string_view(r.MagicNtfs, 8).compare("NTFS    "));
  EXPECT_EQ(512, +r.BytesPerSector);
  EXPECT_EQ(8, +r.SecsPerCluster);
  EXPECT_EQ(0x0102030405060708, +r.SecsInVolume);
  EXPECT_EQ(0x1122334455, +r.Mft1stCluster);
  // 1535, 0xF6 and 0xF4 are the builder's defaults; this test does not set them.
  EXPECT_EQ(1535, +r.MftMirr1stCluster);
  EXPECT_EQ(0xF6, +r.MftRecSize);
  EXPECT_EQ(0xF4, +r.IndexBufferSize);
  EXPECT_EQ(0xAA55, +r.MagicBoot);
}

TEST(NtfsBootSector, QuickTestLooksAtTheNameAndTheSignatureOnly) {
  NtfsBoot b;
  b.Spc = 0;  // geometry does not matter here
  EXPECT_TRUE(Is_Ntfs_Boot_Sector_Quick(b.Bytes().data()));
  b.Magic = "NTFX    ";
  EXPECT_FALSE(Is_Ntfs_Boot_Sector_Quick(b.Bytes().data()));
  // Reset to the defaults so that only the signature differs.
  b = NtfsBoot{};
  b.Signature = 0;
  EXPECT_FALSE(Is_Ntfs_Boot_Sector_Quick(b.Bytes().data()));
}

struct PlausibleCase {
  const char* What;
  std::function<void(NtfsBoot&)> Change;
  bool Expected;
};

TEST(NtfsBootSector, PlausibilityBoundsSizeClustersAndMftPositions) {
  constexpr int64_t k2p34 = int64_t{1} << 34;
  constexpr int64_t k2p37 = int64_t{1} << 37;
  // The bounds are inclusive: 2^37 sectors of 512 bytes, 2^34 clusters, and MFT or mirror cluster
  // numbers up to 2^34. Sizes in larger sectors are first scaled to 512-byte units, and a size
  // that would overflow on that scaling is refused.
  const PlausibleCase cases[] = {
      {"unchanged", [](NtfsBoot&) {}, true},
      {"size 2^37", [](NtfsBoot& b) { b.SecsInVolume = k2p37; }, true},
      {"size 2^37 + 1", [](NtfsBoot& b) { b.SecsInVolume = k2p37 + 1; }, false},
      {"size 2^37 in 4096-byte sectors",
       [](NtfsBoot& b) {
         b.BytesPerSector = 4096;
         b.Spc = 1;
         // 2^34 + 1 sectors of 4096 bytes are 2^37 + 8 sectors of 512 bytes, just over the limit.
         b.SecsInVolume = k2p37 / 8 + 1;
       },
       false},
      {"negative size", [](NtfsBoot& b) { b.SecsInVolume = -1; }, false},
      {"size that overflows in 512-byte sectors",
       [](NtfsBoot& b) {
         b.BytesPerSector = 4096;
         b.Spc = 1;
         b.SecsInVolume = INT64_MAX / 4;
       },
       false},
      {"2^34 + 1 clusters",
       [](NtfsBoot& b) {
         // One sector per cluster keeps the size under 2^37 while the cluster count passes 2^34.
         b.Spc = 1;
         b.SecsInVolume = k2p34 + 1;
       },
       false},
      {"zero cluster size counts no clusters", [](NtfsBoot& b) { b.Spc = 0; }, true},
      {"MFT at 2^34", [](NtfsBoot& b) { b.Mft = k2p34; }, true},
      {"MFT beyond 2^34", [](NtfsBoot& b) { b.Mft = k2p34 + 1; }, false},
      {"negative MFT", [](NtfsBoot& b) { b.Mft = -4; }, false},
      {"mirror beyond 2^34", [](NtfsBoot& b) { b.MftMirr = k2p34 + 1; }, false},
      {"no NTFS name needed", [](NtfsBoot& b) { b.Magic = "XXXX    "; }, true},
  };
  for (const auto& c : cases) {
    NtfsBoot b;
    c.Change(b);
    EXPECT_EQ(c.Expected, Is_Ntfs_Plausible(Read_NtBoot(b.Bytes().data()))) << c.What;
  }
}

TEST(NtfsBootSector, ClusterSizeCountsIn512ByteSectors) {
  struct Case {
    uint16_t Bps;
    uint8_t Spc;
    int64_t Expected;
  };
  // The result is bytes per sector times sectors per cluster, divided by 512: 4096 x 31 gives 248.
  // Sector sizes of 3000 and 0 leave the count as it would be for 512-byte sectors. Results above
  // 255, such as 2048 x 64 = 256, throw; -1 marks 4096 x 128 as a throwing case too.
  const Case cases[] = {{512, 8, 8},     {1024, 4, 8},    {2048, 2, 8},    {4096, 1, 8},
                        {4096, 31, 248}, {3000, 16, 16},  {0, 64, 64},     {512, 255, 255},
                        {2048, 64, 256}, {4096, 128, -1}, {1024, 128, 256}};
  for (const auto& c : cases) {
    NtfsBoot b;
    b.BytesPerSector = c.Bps;
    b.Spc = c.Spc;
    const TNtBoot r = Read_NtBoot(b.Bytes().data());
    if (c.Expected > 255 || c.Expected < 0) {
      EXPECT_THROW(Ntfs_Spc512(r), ERangeError) << c.Bps << " x " << int{c.Spc};
      // Is_Ntfs_Plausible also throws for these cluster sizes rather than returning false.
      EXPECT_THROW(Is_Ntfs_Plausible(r), ERangeError) << c.Bps << " x " << int{c.Spc};
    } else {
      EXPECT_EQ(c.Expected, Ntfs_Spc512(r)) << c.Bps << " x " << int{c.Spc};
    }
  }
}

}  // namespace
}  // namespace quarvel
