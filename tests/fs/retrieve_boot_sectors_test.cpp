/*
 * Tests Retrieve_Boot_Sectors. It takes a drive, an optional list of sector numbers and the
 * system's logical volumes, and returns descriptions of the listed sectors that hold FAT or NTFS
 * boot sectors, in list order. The fixture swaps the logical-disk drive class for TFakeVolume so
 * that the volume list holds in-memory volumes, and puts the real class back afterwards. A
 * description takes the letter of a volume whose sector 0 is the same boot sector, or ?:,
 * depending on the drive's kind.
 */
#include "fs/retrieve_boot_sectors.h"

#include <gtest/gtest.h>

#include "boot_sector_builder.h"
#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "drive/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/user_interaction.h"

namespace quarvel {
namespace {

using testing::Fat16_Boot;
using testing::Fat32_Boot;
using testing::NtfsBoot;
using testing::SectorBytes;

// A logical volume of the system: numbered like a drive letter (1 = A) and named after it
// ("volC"), sector 0 as given.
class TFakeVolume : public TMemoryDrive {
 public:
  // Image_With builds a four-sector image with Boot at sector 0; letter 3 gives the name volC.
  TFakeVolume(int32_t Letter, const SectorBytes& Boot)
      : TMemoryDrive(testing::Image_With(4, 0, Boot),
                     std::string("vol") + static_cast<char>('A' + Letter - 1), 1) {
    // No is an inherited field, so it is set in the body after the base has been built.
    No = Letter;
  }
};

// Puts the candidate sector numbers into a TList64 in the order given.
std::unique_ptr<TList64> List(std::initializer_list<int64_t> sectors) {
  auto list = std::make_unique<TList64>();
  for (int64_t s : sectors) list->Add(s);
  return list;
}

// Places each sector at byte at * 512 of a zeroed 6000-sector image, so sectors not listed read as
// zeros and sector numbers must stay below 6000.
std::vector<uint8_t> Image(std::initializer_list<std::pair<int64_t, SectorBytes>> sectors) {
  std::vector<uint8_t> bytes(6000 * 512);
  for (const auto& [at, s] : sectors) std::copy(s.begin(), s.end(), bytes.begin() + at * 512);
  return bytes;
}

// A sector filled from testing::Pattern that none of the boot-sector checks accept.
SectorBytes Garbage() {
  SectorBytes s;
  const auto p = testing::Pattern(512, 7);
  std::copy(p.begin(), p.end(), s.begin());
  return s;
}

struct Seen {
  int64_t Sector0;
  int FS;
  std::string Letter;
};

// The ASSERTs return only from this helper, so after a count mismatch the calling test goes on
// with its remaining checks.
void Expect_Volumes(const TVolumeDescs* descs, std::vector<Seen> expected) {
  ASSERT_NE(nullptr, descs);
  ASSERT_EQ(static_cast<int>(expected.size()), descs->Count());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TVolumeDesc& d = descs->Get(static_cast<int>(i));
    EXPECT_EQ(expected[i].Sector0, d.Sector0) << i;
    EXPECT_EQ(expected[i].FS, d.FS) << i;
    EXPECT_EQ(expected[i].Letter, d.DriveLetter) << i;
  }
}

class RetrieveBootSectors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set_Drive_Class_Test returns the previous class for dcLogicalDisk, and TearDown restores it
    // so that later tests see the real class.
    saved_class = Set_Drive_Class_Test(dcLogicalDisk, Drive_Class_Of<TFakeVolume>);
    // C: holds the FAT16 volume, D: and F: the NTFS one, E: something else.
    volumes.Add(std::make_unique<TFakeVolume>(3, Fat16_Boot().Bytes()));
    volumes.Add(std::make_unique<TFakeVolume>(6, NtfsBoot{}.Bytes()));
    // F is added before D, yet the NTFS sector gets volD:, so the order of this list does not pick
    // the letter.
    volumes.Add(std::make_unique<TFakeVolume>(4, NtfsBoot{}.Bytes()));
    volumes.Add(std::make_unique<TFakeVolume>(5, Garbage()));
  }
  void TearDown() override { Set_Drive_Class_Test(dcLogicalDisk, saved_class); }

  // FAT16 at 64, NTFS at 1000, FAT32 at 3000, garbage at 5000.
  std::vector<uint8_t> Disk() const {
    return Image({{64, Fat16_Boot().Bytes()},
                  {1000, NtfsBoot{}.Bytes()},
                  {3000, Fat32_Boot().Bytes()},
                  {5000, Garbage()}});
  }

  TDriveList volumes;
  TDriveClass saved_class{};
};

TEST_F(RetrieveBootSectors, DescribesTheVolumesOfTheListInItsOrderAndSkipsTheRest) {
  // Drive kind 2 gets no letters, so every description reads ?:.
  TMemoryDrive image(Disk(), "disk.img", 2);
  // Garbage, a sector beyond the drive, and one whose number only matches sector 64 in its
  // low 32 bits are all skipped.
  const auto descs = Retrieve_Boot_Sectors(
      image, List({3000, 5000, 64, 7000, (int64_t{1} << 32) + 64, 1000, 0}), volumes);
  // Sector 0 of this image is all zeros and is skipped as well; NTFS appears as FS 7.
  Expect_Volumes(descs.get(), {{3000, 32, "?:"}, {64, 16, "?:"}, {1000, 7, "?:"}});
}

TEST_F(RetrieveBootSectors, DisksAndVolumesTakeTheLetterOfTheFirstVolumeWithTheSameBootSector) {
  // Kinds 0 and 1 both look up letters; the FAT32 sector at 3000 matches no volume and keeps ?:.
  for (int kind : {0, 1}) {
    TMemoryDrive disk(Disk(), "disk", kind);
    const auto descs = Retrieve_Boot_Sectors(disk, List({64, 1000, 3000}), volumes);
    Expect_Volumes(descs.get(), {{64, 16, "volC:"}, {1000, 7, "volD:"}, {3000, 32, "?:"}});
  }
  // Kind 3 is given ?: even though volC holds the same FAT16 sector.
  TMemoryDrive virtual_image(Disk(), "disk.vim", 3);
  Expect_Volumes(Retrieve_Boot_Sectors(virtual_image, List({64}), volumes).get(), {{64, 16, "?:"}});
}

TEST_F(RetrieveBootSectors, WithoutPartitionsSectorZeroMayBeTheVolume) {
  struct Case {
    const char* What;
    SectorBytes Sector0;
    bool Absent;  // no list at all rather than an empty one
    bool Described;
  };
  NtfsBoot ntfs_without_clusters;
  ntfs_without_clusters.Spc = 0;
  // With an empty list or no list, sector 0 is tried as the volume. The NTFS sector with 0 sectors
  // per cluster passes Is_Ntfs_Plausible, but the description refuses it, so nothing is listed.
  // The empty list that was passed in still comes back, empty.
  const Case cases[] = {
      {"FAT16 volume image", Fat16_Boot().Bytes(), false, true},
      {"FAT32 volume image", Fat32_Boot().Bytes(), false, true},
      {"NTFS volume image", NtfsBoot{}.Bytes(), true, true},
      {"NTFS name but no usable geometry", ntfs_without_clusters.Bytes(), false, false},
  };
  for (const auto& c : cases) {
    TMemoryDrive image(Image({{0, c.Sector0}}), "vol.img", 2);
    const auto descs =
        Retrieve_Boot_Sectors(image, c.Absent ? nullptr : std::make_unique<TList64>(), volumes);
    ASSERT_NE(nullptr, descs) << c.What;
    ASSERT_EQ(c.Described ? 1 : 0, descs->Count()) << c.What;
    if (c.Described) {
      EXPECT_EQ(0, descs->Get(0).Sector0) << c.What;
    }
  }
}

TEST_F(RetrieveBootSectors, NoVolumeAtSectorZero) {
  TMemoryDrive image(Image({{0, Garbage()}}), "raw.img", 2);
  // An empty partition list: the drive has no volumes, and says so.
  const auto empty = Retrieve_Boot_Sectors(image, std::make_unique<TList64>(), volumes);
  // A list that was handed in is returned even when it stays empty.
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, empty->Count());
  // No list at all: nothing to replace the current descriptions with.
  EXPECT_EQ(nullptr, Retrieve_Boot_Sectors(image, nullptr, volumes));
  TMemoryDrive nothing({}, "empty.img", 2);
  EXPECT_EQ(nullptr, Retrieve_Boot_Sectors(nothing, nullptr, volumes)) << "no sector 0 at all";
}

TEST_F(RetrieveBootSectors, AnUnreadableBootSectorIsSkipped) {
  testing::TScriptedInteraction ui;
  TMemoryDrive disk(Disk(), "disk", 0);
  // Reads of sector 1000 fail with error 23. The scripted interaction answers the single error
  // prompt with mrCancel; that sector is then left out, and sector 64 is still described.
  disk.Fail_Reads({1000}, 23);
  ui.Answer(mrCancel);
  const auto descs = Retrieve_Boot_Sectors(disk, List({1000, 64}), volumes);
  Expect_Volumes(descs.get(), {{64, 16, "volC:"}});
  // Exactly one message shows the read error went through the interaction once.
  EXPECT_EQ(1u, ui.Messages.size());
}

}  // namespace
}  // namespace quarvel
