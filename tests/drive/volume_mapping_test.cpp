// The drive list links volumes with the partitions of the disks that hold them: by boot sector,
// with where sysfs places the volume deciding between partitions that look alike.
#include <gtest/gtest.h>

#include <cstring>

#include "drive/bios_drive.h"
#include "drive/drive_list.h"
#include "drive/logical_disk.h"
#include "drive/part_list.h"
#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"
#include "fs/boot_sector_builder.h"
#include "fs/retrieve_boot_sectors.h"

namespace quarvel::testing {
namespace {

// One master boot record partition entry: the type byte, and the start and length in sectors.
struct TEntry {
  uint8_t type;
  uint32_t start, sectors;
};

// Numbered sectors with a master boot record holding Entries.
std::vector<uint8_t> Mbr_Disk(int64_t Sectors, std::initializer_list<TEntry> Entries) {
  std::vector<uint8_t> disk = Numbered_Sectors(Sectors);
  // Clears all four 16-byte partition entries at offset 446 of sector 0, so slots that Entries
  // does not fill read as unused.
  std::memset(disk.data() + 446, 0, 64);
  int i = 0;
  for (const TEntry& e : Entries) {
    // The table has room for four entries, 16 bytes apart.
    uint8_t* entry = disk.data() + 446 + 16 * i++;
    entry[4] = e.type;
    for (int b = 0; b < 4; ++b) {
      // Start and length go low byte first at entry offsets 8 and 12; for example, start 24 is
      // written as the bytes 24, 0, 0, 0.
      entry[8 + b] = static_cast<uint8_t>(e.start >> (8 * b));
      entry[12 + b] = static_cast<uint8_t>(e.sectors >> (8 * b));
    }
  }
  // The 0x55 0xAA signature in the last two bytes of sector 0 marks the table as present.
  disk[510] = 0x55;
  disk[511] = 0xAA;
  return disk;
}

// Makes sector To a copy of sector From.
void Copy_Sector(std::vector<uint8_t>& disk, int64_t From, int64_t To) {
  // Sectors are 512 bytes, and both sectors must lie inside the disk.
  std::memcpy(disk.data() + To * 512, disk.data() + From * 512, 512);
}

class VolumeMapping : public ::testing::Test {
 protected:
  // Registers the disk and volume ranges, then loads both classes, so the list holds DISK0 and one
  // volume per fake partition.
  void Load() {
    list.Add_Default(Physical_Disk_Range(), Drive_Class(dcBiosDrive), false);
    list.Add_Default(Volume_Range(), Drive_Class(dcLogicalDisk), false);
    list.Load_Default(Drive_Class(dcBiosDrive));
    list.Load_Default(Drive_Class(dcLogicalDisk));
  }
  TLogicalDisk& Volume(const char* name) {
    // EXPECT_NE records a failure with the name but does not stop the test.
    auto* volume = dynamic_cast<TLogicalDisk*>(list.Get_Drive(name));
    EXPECT_NE(nullptr, volume) << name;
    return *volume;
  }

  TFakeBlockTree tree;
  // Members are built in order (fake tree, platform over it, installed platform) and the list
  // comes last, so it is created while the fake platform is installed and destroyed first.
  TFakeTreePlatform platform{tree};
  TInstalledPlatform installed{platform};
  TDriveList list;
};

TEST_F(VolumeMapping, PartitionsThatLookAlikeAreToldApartByWhereTheVolumeLies) {
  // Partition 1 covers sectors 8 to 23 and partition 2 covers 24 to 63, on a 64-sector disk.
  std::vector<uint8_t> disk = Mbr_Disk(64, {{0x83, 8, 16}, {0x83, 24, 40}});
  Copy_Sector(disk, 8, 24);  // both partitions start with the same sector
  // The fake kernel view agrees with the table, so only where each volume lies can tell the two
  // identical first sectors apart.
  tree.Add_Disk(
      TFakeDisk("sda", disk).Identity("QV Disk 500", "S1").Part(1, 8, 16).Part(2, 24, 40));
  Load();
  TLogicalDisk& first = Volume("sda1");
  TLogicalDisk& second = Volume("sda2");
  auto* disk0 = dynamic_cast<TBiosDrive*>(list.Get_Drive("DISK0"));
  ASSERT_NE(nullptr, disk0);

  // Before Make_Mapping no volume is linked to a disk, so only the volume itself counts as
  // sharing; the match ignores case and a trailing colon.
  EXPECT_FALSE(first.Shares_Physical_Drive_With("sda2")) << "not before the mapping";
  EXPECT_TRUE(first.Shares_Physical_Drive_With("SDA1:")) << "itself, always";
  EXPECT_EQ("?", first.Info_Mapping());
  EXPECT_EQ("?", first.Physical_Drive_Name());
  EXPECT_EQ(-1, first.Physical_Offset());

  // After mapping, each partition has exactly one volume and neither partition is flagged as
  // ambiguous.
  list.Make_Mapping();
  EXPECT_TRUE(list.Mapped);
  const TPartList* partitions = disk0->Get_Part_List(true, false);
  ASSERT_EQ(2, partitions->Count());
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(partitions->Get_PartItem(i)->Ambigous) << i;
    EXPECT_EQ(1, partitions->Get_PartItem(i)->Mapping_Count()) << i;
  }
  EXPECT_EQ("DISK0#2 sector 24 (40 sectors)", second.Info_Mapping());
  EXPECT_EQ(disk0, second.Physical_Drive());
  EXPECT_EQ("DISK0", second.Physical_Drive_Name());
  EXPECT_EQ(128, second.Physical_Velden_Drive_Number());
  EXPECT_EQ(2, second.Physical_Partition_Number());
  EXPECT_EQ(24, second.Physical_Offset());
  EXPECT_EQ(40, second.Physical_Sectors());
  // Capacity is the whole disk's 64 sectors, not the partition's 40.
  EXPECT_EQ(64, second.Physical_Capacity());
  EXPECT_EQ("QV Disk 500", second.Physical_IDE_Name());
  EXPECT_TRUE(first.Shares_Physical_Drive_With("sda2"));
  EXPECT_FALSE(first.Shares_Physical_Drive_With("sdb1"));
  EXPECT_TRUE(disk0->Contains_LogicalDrive("sda2:"));
  EXPECT_TRUE(disk0->Contains_LogicalDrive("SDA1"));
  EXPECT_FALSE(disk0->Contains_LogicalDrive("sdb1"));
  EXPECT_NE(std::string::npos,
            Info_To_Text(second.Info_Details_QVX(false)).find("DISK0#2 sector 24 (40 sectors)"));
}

TEST_F(VolumeMapping, AMatchElsewhereThanTheSystemSaysIsDropped) {
  // The table puts the partition at 12; the system has the volume at 8, whose first sector
  // happens to equal sector 12.
  std::vector<uint8_t> disk = Mbr_Disk(64, {{0x83, 12, 40}});
  Copy_Sector(disk, 12, 8);
  // The system places sda1 at 8 with 16 sectors while the table says 12 with 40, so a matching
  // boot sector alone does not make a link.
  tree.Add_Disk(TFakeDisk("sda", disk).Part(1, 8, 16));
  Load();
  list.Make_Mapping();
  TLogicalDisk& volume = Volume("sda1");
  EXPECT_EQ("?", volume.Info_Mapping());
  EXPECT_EQ(nullptr, volume.Physical_Drive());
}

TEST_F(VolumeMapping, AVolumeLongerThanItsPartitionIsNotLinked) {
  // The table entry has 8 sectors but the system reports 16 for the volume, so the volume would
  // run past its partition.
  tree.Add_Disk(TFakeDisk("sda", Mbr_Disk(64, {{0x83, 8, 8}})).Part(1, 8, 16));
  Load();
  list.Make_Mapping();
  EXPECT_EQ("?", Volume("sda1").Info_Mapping());
}

TEST_F(VolumeMapping, AVolumeWhoseBootSectorCannotBeReadHasNoItem) {
  tree.Add_Disk(TFakeDisk("sda", Mbr_Disk(64, {{0x83, 8, 16}})).Part(1, 8, 16));
  // Sector 0 of the volume is unreadable, so its boot sector cannot be retrieved.
  platform.Bad_Sectors["sda1"] = {0};
  Load();
  list.Make_Mapping();
  TLogicalDisk& volume = Volume("sda1");
  // Without a boot sector, the volume's own part list stays empty and there is no mapping.
  EXPECT_EQ(0, volume.Get_Part_List(false, false)->Count());
  EXPECT_EQ("?", volume.Info_Mapping());
  EXPECT_EQ(nullptr, volume.Logical_Boot_Sector());
}

TEST_F(VolumeMapping, AVolumesOwnItemDescribesTheWholeVolume) {
  tree.Add_Disk(TFakeDisk("sda", Mbr_Disk(64, {{0x83, 8, 16}})).Part(1, 8, 16));
  Load();
  TLogicalDisk& volume = Volume("sda1");
  // The volume's own list holds one logical item counted from the volume's sector 0, not from the
  // disk's.
  const TPartList* own = volume.Get_Part_List(true, true);
  ASSERT_EQ(1, own->Count());
  const TPartItem* item = own->Get_PartItem(0);
  EXPECT_TRUE(item->Logical);
  EXPECT_EQ(0, item->StartSector);
  EXPECT_EQ(16, item->Sectors);
  EXPECT_EQ("sda1:", item->DriveLetter);
  EXPECT_EQ(volume.Get_No(), item->VeldenDriveNumber);
  // The boot sector that was read is disk sector 8, where the partition starts.
  EXPECT_EQ(8, Sector_Number(volume.Logical_Boot_Sector()));
  // A later call with other flags returns the same list object.
  EXPECT_EQ(own, volume.Get_Part_List(false, false)) << "built once";
}

TEST_F(VolumeMapping, PartitionsTakeTheKernelNameOfTheirVolumeFromTheSharedRanges) {
  // A FAT16 volume at 64 and an NTFS volume after it, each filling its partition.
  constexpr uint32_t kNtfsStart = 64 + 32768;
  std::vector<uint8_t> disk =
      Mbr_Disk(kNtfsStart + 24576, {{0x06, 64, 32768}, {0x07, kNtfsStart, 24576}});
  const SectorBytes fat = Fat16_Boot().Bytes();
  const SectorBytes ntfs = NtfsBoot{}.Bytes();
  // File-system boot sectors replace the numbered sectors at each partition start.
  std::copy(fat.begin(), fat.end(), disk.begin() + 64 * 512);
  std::copy(ntfs.begin(), ntfs.end(), disk.begin() + int64_t{kNtfsStart} * 512);
  tree.Add_Disk(TFakeDisk("sda", disk).Part(1, 64, 32768).Part(2, kNtfsStart, 24576));

  // The program-wide list's ranges, nothing loaded: the volumes must be created on the way.
  TDriveList shared;
  Add_Shared_Defaults(shared);
  // A disk drive built directly on the fake platform, outside the shared list.
  TBiosDrive sda(platform, 128);
  const auto descs = Retrieve_Boot_Sectors(sda, sda.Get_Part_List_BootSectors(), shared);
  ASSERT_NE(nullptr, descs);
  ASSERT_EQ(2, descs->Count());
  EXPECT_EQ("sda1:", descs->Get(0).DriveLetter);
  // Descriptors come in partition order, each carrying its volume's kernel name plus a colon.
  EXPECT_EQ("sda2:", descs->Get(1).DriveLetter);
}

}  // namespace
}  // namespace quarvel::testing
