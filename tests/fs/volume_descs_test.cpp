/*
 * Checks the list of volume descriptions built from boot sectors held in memory. It covers which
 * volume a sector falls into when volumes overlap, the summary and region texts for a sector, and
 * the free helper functions, which also accept a null list. Each description is built with no
 * drive, from boot-sector bytes and a start sector.
 */
#include "fs/volume_descs.h"

#include <gtest/gtest.h>

#include "boot_sector_builder.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::Fat16_Boot;
using testing::Fat32_Boot;
using testing::NtfsBoot;

// The drive letter is set so that every summary starts with ?:.
std::unique_ptr<TVolumeDesc> Desc(const testing::SectorBytes& s, int64_t at) {
  auto d = std::make_unique<TVolumeDesc>(nullptr, at, s.data());
  d->DriveLetter = "?:";
  return d;
}

// FAT16 at 100 (32768 sectors, last 32867), NTFS at 40000 (24575 sectors, last 64574) and a
// FAT32 volume that claims the FAT16 volume's start as well.
class VolumeDescs : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(0, descs.Add(Desc(Fat16_Boot().Bytes(), 100)));
    EXPECT_EQ(1, descs.Add(Desc(NtfsBoot{}.Bytes(), 40000)));
    EXPECT_EQ(2, descs.Add(Desc(Fat32_Boot().Bytes(), 100)));
  }
  TVolumeDescs descs;
};

TEST_F(VolumeDescs, FindsTheFirstVolumeThatHoldsTheSector) {
  struct Case {
    int64_t Sector;
    int Index;  // -1: no volume
  };
  // When volumes overlap, the one added first wins. Sectors 100 to 32867 lie in both FAT volumes
  // and give 0. Sector 40000 lies in both the NTFS and FAT32 volumes and gives 1. Only past 32867
  // does the FAT32 volume at index 2 answer, up to 500099.
  const Case cases[] = {{0, -1},    {99, -1},        {100, 0},       {32867, 0},
                        {32868, 2}, {500099, 2},     {500100, -1},   {40000, 1},
                        {-5, -1},   {INT64_MAX, -1}, {INT64_MIN, -1}};
  for (const auto& c : cases) {
    const TVolumeDesc* expected = c.Index < 0 ? nullptr : &descs.Get(c.Index);
    EXPECT_EQ(expected, descs.Get_Volume(c.Sector)) << c.Sector;
    EXPECT_EQ(expected, Get_Volume(&descs, c.Sector)) << c.Sector;
  }
}

TEST_F(VolumeDescs, VolumeAndRegionTextsOfASector) {
  EXPECT_EQ("?: 16 MB (32,768 sectors), FAT16, 4 sec/cluster, start at 100", descs.Get_Info(100));
  EXPECT_EQ("Boot sector", descs.Get_Region(100));
  // The FAT16 volume's first cluster: Fat1 101, Fat2 133, root directory 165, data 197.
  EXPECT_EQ("Root directory", descs.Get_Region(196));
  EXPECT_EQ("Cluster x00000002 (2)", descs.Get_Region(197));
  EXPECT_EQ("Fat1 x0100 (256)", descs.Get_Region(102));
  // The last FAT16 sector is cluster (32867 - 197) / 4 + 2 = 8169, which is x1FE9. Just past it,
  // the FAT32 volume, added later, gives the region text.
  EXPECT_EQ("Cluster x00001FE9 (8169)", descs.Get_Region(32867)) << "the FAT16 volume's last";
  EXPECT_EQ("Cluster x00000F81 (3969)", descs.Get_Region(32868)) << "the FAT32 volume beyond";
  EXPECT_EQ("", descs.Get_Info(99)) << "before the first volume";
  EXPECT_EQ("", descs.Get_Region(99));
  EXPECT_EQ("", Get_Info(&descs, 99));
  EXPECT_EQ("Boot sector", Get_Region(&descs, 100));
}

TEST(VolumeDescsMissing, NoListMeansNoVolumeAndEmptyTexts) {
  EXPECT_EQ(nullptr, Get_Volume(nullptr, 0));
  EXPECT_EQ("", Get_Info(nullptr, 0));
  EXPECT_EQ("", Get_Region(nullptr, 0));
  TVolumeDescs empty;
  EXPECT_EQ(nullptr, empty.Get_Volume(0));
  // Get on an empty list throws rather than returning anything.
  EXPECT_THROW(empty.Get(0), EListError);
}

}  // namespace
}  // namespace quarvel
