// Volumes on the fake tree: naming, the size rules (device length, a FAT boot sector's count,
// the total space of a mounted NTFS), what the file-system probe and the mount point tell,
// where a volume lies, and finding volumes by name in a drive list.
#include "drive/logical_disk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>

#include "drive/drive_list.h"
#include "fixtures/drive_contract.h"
#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"
#include "fixtures/tool_runner.h"
#include "foundation/exceptions.h"
#include "foundation/info_markup.h"

namespace quarvel::testing {
namespace {

// Stores v little-endian: for example, 0x1234 puts 0x34 at b[at] and 0x12 at b[at + 1].
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Stores v little-endian, lowest byte first; for example, 50 gives the bytes 50, 0, 0, 0.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A volume of Sectors numbered sectors whose boot sector carries the FAT texts and counts given.
std::vector<uint8_t> Volume(int64_t Sectors, const char* At82, const char* At54, uint16_t Small,
                            uint32_t Large) {
  // Numbered_Sectors needs at least one sector so that offsets up to 89 exist. Both texts must
  // hold at least 8 bytes, since exactly 8 are copied.
  std::vector<uint8_t> bytes = Numbered_Sectors(Sectors);
  std::memcpy(bytes.data() + 82, At82, 8);
  std::memcpy(bytes.data() + 54, At54, 8);
  Put16(bytes, 19, Small);
  Put32(bytes, 32, Large);
  return bytes;
}

// A disk holding Volume as partition 1 at sector 8.
std::vector<uint8_t> Disk_With(const std::vector<uint8_t>& Volume) {
  // Eight zeroed sectors come before the volume, so it starts at sector 8, where the callers'
  // Part(1, 8, ...) places partition 1.
  std::vector<uint8_t> disk(8 * 512, 0);
  disk.insert(disk.end(), Volume.begin(), Volume.end());
  return disk;
}

class LogicalDisk : public ::testing::Test {
 protected:
  TFakeBlockTree tree;
  TFakeTreePlatform platform{tree};
};

// The cases show the rule: a FAT marker at offset 82 or 54 makes the declared count (16-bit at 19,
// or 32-bit at 32 when that is 0) the size. A count of 0 or one above the 64 device sectors falls
// back to 64, and a volume without the marker keeps 64.
TEST_F(LogicalDisk, AFatBootSectorSetsTheSizeItDeclares) {
  const struct {
    const char* what;
    std::vector<uint8_t> volume;
    int64_t sectors;
  } cases[] = {
      {"FAT32, fewer than the partition", Volume(64, "FAT32   ", "        ", 0, 50), 50},
      {"FAT16, 16-bit count", Volume(64, "        ", "FAT16   ", 40, 0), 40},
      {"FAT12, 32-bit count", Volume(64, "        ", "FAT12   ", 0, 30), 30},
      {"FAT32, more than the device has", Volume(64, "FAT32   ", "        ", 0, 100), 64},
      {"FAT32, no count at all", Volume(64, "FAT32   ", "        ", 0, 0), 64},
      {"not FAT", Volume(64, "NTFS    ", "EXT4    ", 20, 20), 64},
  };
  // Each case adds a new disk (sda, sdb, ...), because all of them share one tree and their names
  // must differ.
  char letter = 'a';
  for (const auto& c : cases) {
    const std::string disk = std::string("sd") + letter++;
    tree.Add_Disk(TFakeDisk(disk, Disk_With(c.volume)).Part(1, 8, 64));
    // The kernel gives a partition its disk's geometry, which describes far more sectors.
    platform.Geometries[disk + "1"] = {100, 4, 4};
    TLogicalDisk volume(platform, TTaggedValue(disk + "1"));
    ASSERT_TRUE(volume.Is_Open()) << c.what;
    EXPECT_EQ(c.sectors, volume.Total_Sectors()) << c.what;
    // The expected cylinder count comes from the volume's own sectors at 16 per cylinder, not from
    // the platform's 100: 50 sectors gives round(3.125) = 3, and 64 gives 4.
    EXPECT_EQ(std::llround(c.sectors / 16.0), volume.Get_Geo().C) << c.what;
  }
}

// A volume is found by its 1-based number in the platform's list or by name in any case. A
// removable disk without partitions counts as a volume, numbered after sda's two partitions. Sizes
// follow sectors × 512: 32 sectors show as 16.0 KB and 40 as 20.0 KB.
TEST_F(LogicalDisk, VolumesAreNamedAndNumberedByThePlatformsList) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(80)).Part(1, 8, 32).Part(2, 40, 40));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Removable_Medium());
  const struct {
    TTaggedValue id;
    int32_t number;
    const char* name;
    const char* treeview;
  } cases[] = {
      {TTaggedValue(int64_t{1}), 1, "sda1", "Logical hard drive 16.0 KB (sda1:)"},
      {TTaggedValue(std::string("SDA2")), 2, "sda2", "Logical hard drive 20.0 KB (sda2:)"},
      {TTaggedValue(int64_t{3}), 3, "sdb", "Removable drive 8.00 KB (sdb:)"},
  };
  for (const auto& c : cases) {
    TLogicalDisk volume(platform, c.id);
    ASSERT_TRUE(volume.Is_Open()) << c.name;
    EXPECT_EQ(c.number, volume.Get_No());
    EXPECT_EQ(c.name, volume.Info_Drive_Letter_Without_Colon());
    EXPECT_EQ(c.treeview, volume.Info_For_Treeview());
    uint8_t sector[512];
    uint16_t code = 0;
    // Reading the volume's sector 0 returns the disk sector where its partition starts, because
    // each sector carries its own disk number.
    ASSERT_TRUE(volume.Read(0, 1, sector, code));
    EXPECT_EQ(c.number == 2   ? 40
              : c.number == 1 ? 8
                              : 0,
              Sector_Number(sector))
        << "sector 0 is the volume's own";
  }
  // Number 0, a number past the three volumes, a whole disk that has partitions, and an unknown
  // name all fail to open.
  for (const TTaggedValue& id :
       {TTaggedValue(int64_t{0}), TTaggedValue(int64_t{4}), TTaggedValue(std::string("sda")),
        TTaggedValue(std::string("sdc1"))})
    EXPECT_FALSE(TLogicalDisk(platform, id).Is_Open()) << "no such volume";
  TLogicalDisk volume(platform, TTaggedValue(int64_t{2}));
  EXPECT_THAT(volume.Info(),
              ::testing::MatchesRegex("Log drive sda2, handle [0-9]+, Geo \\(0\\*255\\*63=40\\)"));
}

// A volume image made by a Debian tool, or empty (with the reason in Why) when the tool fails.
std::vector<uint8_t> Tool_Volume(const TTempFolder& Folder, int64_t Sectors,
                                 const std::string& Command, std::string& Why) {
  // The tool formats a zeroed file of Sectors × 512 bytes in place, and the formatted bytes are
  // read back. A non-zero exit gives an empty result, with the command and its output in Why.
  const std::string file = Folder / "volume.img";
  Write_File(file, std::vector<uint8_t>(static_cast<size_t>(Sectors) * 512, 0));
  const TToolRun run = Run_Tool(Sbin_Command(Command + " " + file));
  if (run.ExitCode != 0) {
    Why = Command + " failed: " + run.Output;
    return {};
  }
  return Read_File(file);
}

TEST_F(LogicalDisk, TheProbeTellsLabelSerialAndFileSystem) {
  if (!Tool_Available("mkfs.fat")) GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
  TTempFolder folder;
  std::string why;
  // The -i serial comes back both as a number and as two groups of four hex digits. Free sectors
  // are 0 because the volume is not mounted.
  const auto fat = Tool_Volume(folder, 8192, "mkfs.fat -F 12 -i 1A2B3C4D -n QUARVEL", why);
  ASSERT_FALSE(fat.empty()) << why;
  tree.Add_Disk(TFakeDisk("sda", Disk_With(fat)).Part(1, 8, 8192));
  TLogicalDisk volume(platform, TTaggedValue(std::string("sda1")));
  ASSERT_TRUE(volume.Is_Open());
  EXPECT_EQ("QUARVEL", volume.Get_Volume_Label());
  EXPECT_EQ(0x1A2B3C4Du, volume.Get_Serial_Number());
  EXPECT_EQ("1A2B-3C4D", volume.Get_Serial_Number_AsString());
  EXPECT_EQ("FAT", volume.Get_FileSysType());
  EXPECT_EQ("'QUARVEL' [1A2B-3C4D] FAT", volume.Info_Label_Serial_FileSystem());
  EXPECT_EQ(8192, volume.Total_Sectors());
  EXPECT_EQ(0, volume.Total_Sectors_Free()) << "not mounted";
}

TEST_F(LogicalDisk, AMountedNtfsVolumeHasTheSizeOfItsTotalSpace) {
  if (!Tool_Available("mkntfs")) GTEST_SKIP() << "mkntfs (ntfs-3g) is not installed";
  TTempFolder folder;
  std::string why;
  const auto ntfs = Tool_Volume(folder, 16384, "mkntfs -F -Q -q -s 512 -L NTVOL", why);
  ASSERT_FALSE(ntfs.empty()) << why;
  tree.Add_Disk(TFakeDisk("sda", Disk_With(ntfs)).Part(1, 8, 16384));
  // Any folder will do as its mount point: the figures are whatever statvfs says of it.
  tree.Add_Mount("sda1", folder.Path(), "ntfs3");
  struct statvfs vfs {};
  ASSERT_EQ(0, statvfs(folder.Path().c_str(), &vfs));

  TLogicalDisk volume(platform, TTaggedValue(std::string("sda1")));
  ASSERT_TRUE(volume.Is_Open());
  EXPECT_EQ("NTFS", volume.Get_FileSysType());
  EXPECT_EQ("NTVOL", volume.Get_Volume_Label());
  // Both figures are bytes divided by 512: 1,000,000 blocks of 4096 bytes would give 8,000,000
  // sectors. Free space may differ by up to 1% of the total.
  const auto total = static_cast<int64_t>(vfs.f_blocks * vfs.f_frsize / 512);
  const auto free = static_cast<int64_t>(vfs.f_bavail * vfs.f_frsize / 512);
  EXPECT_EQ(total, volume.Total_Sectors());
  // The folder lives on a file system others write to meanwhile.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(volume.Total_Sectors_Free()),
              static_cast<double>(total) / 100);
  const std::string text = Info_To_Text(volume.Info_Details_QVX(false));
  for (const char* row :
       {"Volume label:", "Serial number:", "File system:", "Sectors in volume:", "MFT cluster:",
        "MFT mirr cluster:", "Physical location:", "Total free sectors:", "% Used:"})
    EXPECT_NE(std::string::npos, text.find(row)) << row << "\n" << text;
}

// A volume the probe took for NTFS, whatever its content.
class TNtfsVolume : public TLogicalDisk {
 public:
  // The name is set after the base constructor has probed, so the NTFS detail rows are produced
  // whatever the volume actually holds.
  TNtfsVolume(TBlockDevicePlatform& Platform, const std::string& Name)
      : TLogicalDisk(Platform, TTaggedValue(Name)) {
    VolInfo.FileSystemName = "NTFS";
  }
};

// The value of the detail row Label; "(none)" without that row.
std::string Row(const TDetailTable& Rows, const std::string& Label) {
  // Rows alternate label and value; i + 1 < size skips a trailing label that has no value.
  for (size_t i = 0; i + 1 < Rows.size(); i += 2)
    if (Rows[i] == Label) return Rows[i + 1];
  return "(none)";
}

// The 64-bit fields are written as two Put32 halves. 0x10002 shows as 65,538, and the byte 0xF6
// read as signed gives -10. The 0x55 0xAA at 510 is the usual boot-sector signature. sdb1 has no
// NTFS boot sector, so its boot-sector rows are missing while the location row stays.
TEST_F(LogicalDisk, NtfsDetailsComeFromItsBootSector) {
  std::vector<uint8_t> ntfs = Numbered_Sectors(32);
  std::memcpy(ntfs.data() + 3, "NTFS    ", 8);
  Put32(ntfs, 40, 123456);  // sectors in volume, 64-bit
  Put32(ntfs, 44, 0);
  Put32(ntfs, 48, 4);  // MFT cluster
  Put32(ntfs, 52, 0);
  Put32(ntfs, 56, 0x10002);  // MFT mirror cluster
  Put32(ntfs, 60, 0);
  Put32(ntfs, 64, 0xF6);  // MFT record: 2^10 bytes
  Put32(ntfs, 68, 1);     // index record: one cluster
  ntfs[510] = 0x55;
  ntfs[511] = 0xAA;
  tree.Add_Disk(TFakeDisk("sda", Disk_With(ntfs)).Part(1, 8, 32));
  tree.Add_Disk(TFakeDisk("sdb", Disk_With(Numbered_Sectors(32))).Part(1, 8, 32));

  TNtfsVolume volume(platform, "sda1");
  TDetailTable rows;
  volume.Info_Details_QVX_Table(rows);
  EXPECT_EQ("123,456" + volume.Tlt(), Row(rows, "Sectors in volume:"));
  EXPECT_EQ("4", Row(rows, "MFT cluster:"));
  EXPECT_EQ("65,538", Row(rows, "MFT mirr cluster:"));
  EXPECT_EQ("-10", Row(rows, "MFT size:"));
  EXPECT_EQ("1", Row(rows, "INDX size:"));

  TNtfsVolume no_boot_sector(platform, "sdb1");
  rows.clear();
  no_boot_sector.Info_Details_QVX_Table(rows);
  EXPECT_EQ("(none)", Row(rows, "Sectors in volume:")) << "sector 0 is no NTFS boot sector";
  EXPECT_EQ("DISK1#1", Row(rows, "Physical location:"));
}

// For ext4 the size stays at the partition's 32 sectors rather than the mount point's total,
// unlike the NTFS case above.
TEST_F(LogicalDisk, ALinuxFileSystemKeepsTheDeviceSizeWhenMounted) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(64)).Part(1, 8, 32));
  TTempFolder mounted;
  tree.Add_Mount("sda1", mounted.Path(), "ext4");
  TLogicalDisk volume(platform, TTaggedValue(std::string("sda1")));
  EXPECT_EQ(32, volume.Total_Sectors());
  EXPECT_GT(volume.Total_Sectors_Free(), 0) << "free space still comes from the mount point";
}

// Whole disks are numbered sda, sdb, sdc as DISK0 to DISK2, and dm-0 gets no number even though it
// was added first. An unpartitioned disk is partition #0 starting at 0. dm-0 shows n/a and has no
// extent.
TEST_F(LogicalDisk, ThePhysicalLocationNamesDiskAndPartition) {
  tree.Add_Disk(TFakeDisk("dm-0", Numbered_Sectors(16)));
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(64)).Part(1, 8, 16).Part(2, 24, 16));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(64)).Part(1, 8, 16).Part(2, 24, 32));
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(16)));
  const struct {
    const char* name;
    const char* location;
    const char* disk;
    int64_t start;
  } cases[] = {{"sdb2", "DISK1#2", "sdb", 24},
               {"sda1", "DISK0#1", "sda", 8},
               {"sdc", "DISK2#0", "sdc", 0},
               {"dm-0", "n/a", nullptr, 0}};
  for (const auto& c : cases) {
    TLogicalDisk volume(platform, TTaggedValue(std::string(c.name)));
    ASSERT_TRUE(volume.Is_Open()) << c.name;
    EXPECT_EQ(c.location, volume.Info_Physical_Location()) << c.name;
    TDeviceExtent extent;
    EXPECT_EQ(c.disk != nullptr, volume.Get_Disk_Extent(extent)) << c.name;
    if (c.disk == nullptr) continue;
    EXPECT_EQ(c.disk, extent.Disk);
    EXPECT_EQ(c.start, extent.Start);
  }
}

// Sets the measured figures directly, as the measuring code would.
class TMeasuredVolume : public TLogicalDisk {
 public:
  // Sets the total sectors, free bytes and serial directly, so the texts can be checked without a
  // real volume.
  TMeasuredVolume(TBlockDevicePlatform& Platform, int64_t Total, int64_t FreeBytes, uint32_t Serial)
      : TLogicalDisk(Platform, TTaggedValue(int64_t{1})) {
    Geo.Secs = Total;
    BigFreeBytes = FreeBytes;
    VolInfo.SerialNo = Serial;
  }
};

// Used is (total − free) / total × 100: 1000 total with 250 free gives 75. A total of 0 gives 0,
// and free above the total gives 0, not a negative value. The serial prints as its high and low 16
// bits in four hex digits each.
TEST_F(LogicalDisk, UsageAndSerialTexts) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(8)));
  const struct {
    int64_t total, free_bytes;
    double used;
    uint32_t serial;
    const char* serial_text;
  } cases[] = {{1000, 250 * 512, 75.0, 0x1A2B3C4D, "1A2B-3C4D"},
               {0, 0, 0.0, 0, "0000-0000"},
               {100, 200 * 512, 0.0, 0xFFFF0001, "FFFF-0001"}};
  for (const auto& c : cases) {
    TMeasuredVolume volume(platform, c.total, c.free_bytes, c.serial);
    EXPECT_DOUBLE_EQ(c.used, volume.Perc_Used()) << c.total;
    EXPECT_EQ(c.free_bytes / 512, volume.Total_Sectors_Free());
    EXPECT_EQ(c.serial_text, volume.Get_Serial_Number_AsString());
  }
  // A dashed FAT id reads as one number, a 16-digit NTFS id gives its last 8 digits, and a
  // standard UUID gives its first 8. Empty, non-hex or short-grouped text gives 0.
  const std::pair<const char*, uint32_t> uuids[] = {
      {"1A2B-3C4D", 0x1A2B3C4D},         // FAT
      {"0123456789ABCDEF", 0x89ABCDEF},  // NTFS: the low half
      {"a1b2c3d4-0000-4000-8000-000000000001", 0xA1B2C3D4},
      {"", 0},
      {"xyz", 0},
      {"12-34", 0}};
  for (const auto& [uuid, serial] : uuids) EXPECT_EQ(serial, Volume_Serial_From_Uuid(uuid)) << uuid;
}

// Sector 16 is one past a 16-sector volume, so the read throws and leaves 0xFFFF in code. The
// write is refused even in read-write mode, and the device file is left unchanged.
TEST_F(LogicalDisk, ReadsStayInsideTheVolumeAndWritesAreRefused) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(64)).Part(1, 8, 16));
  TLogicalDisk volume(platform, TTaggedValue(std::string("sda1")));
  uint8_t buf[512];
  uint16_t code = 0;
  try {
    volume._Read(16, 1, buf, code);
    FAIL() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ("Trying to read non existing sector 16 on drive 1 (XR#260)", e.Message());
  }
  EXPECT_EQ(0xFFFF, code);
  TScopedAccessMode writable(am_ReadWrite);
  EXPECT_FALSE(volume.Write(1, 1, buf, code));
  EXPECT_EQ(kErrReadOnly, code);
  EXPECT_EQ(Numbered_Sectors(64), Read_File(tree.Device_File("sda")));
}

// Lookups ignore case and accept a trailing colon, and a letter picks the n-th volume, so B: is
// volume 2. Boot sectors are indexed by volume number: entry 2 is disk sector 24, and entry 3 is
// null because there are only two volumes.
TEST_F(LogicalDisk, AListWithVolumesFindsThemByName) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(64)).Part(1, 8, 16).Part(2, 24, 16));
  TInstalledPlatform installed(platform);
  TDriveList list;
  list.Add_Default(Physical_Disk_Range(), Drive_Class(dcBiosDrive), false);
  list.Add_Default(Volume_Range(), Drive_Class(dcLogicalDisk), false);

  EXPECT_EQ(dcLogicalDisk, Descriptor_Class("sda2"));
  EXPECT_EQ(dcImgFileDrive, Descriptor_Class("sda")) << "a partitioned disk is no volume";
  TLowLevelDrive* second = list.Get_Drive("sda2");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, second->Get_No());
  EXPECT_EQ(second, list.Get_Drive("SDA2:"));
  EXPECT_EQ(second, list.DriveLetter_To_LLDrive("sda2:"));
  EXPECT_EQ(second, list.Get_Drive("B:")) << "a letter is the n-th volume";
  const auto blocks = list.Get_Logical_BootSectors();
  ASSERT_NE(nullptr, blocks[2]);
  EXPECT_EQ(24, Sector_Number(blocks[2]->data()));
  EXPECT_EQ(nullptr, blocks[3]);

  // A list built only from the physical-disk range finds disks but not volumes.
  TDriveList disks_only(Physical_Disk_Range(), Drive_Class(dcBiosDrive));
  EXPECT_EQ(nullptr, disks_only.Get_Drive("sda2")) << "the main window's list has no volumes";
  EXPECT_NE(nullptr, disks_only.Get_Drive("DISK0"));
}

class TLogicalDiskFactory : public TDriveContractFactory {
 public:
  std::string Name() const override { return "LogicalDisk"; }
  // Each drive gets its own tree and platform, kept in these vectors because the drive holds a
  // reference to its platform. unique_ptr keeps their addresses fixed as the vectors grow. A
  // partial last sector of Content is dropped from the partition size.
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>& Bad) override {
    fTrees.push_back(std::make_unique<TFakeBlockTree>());
    std::vector<uint8_t> disk(8 * 512, 0);
    disk.insert(disk.end(), Content.begin(), Content.end());
    const int64_t sectors = static_cast<int64_t>(Content.size() / 512);
    fTrees.back()->Add_Disk(TFakeDisk("sda", disk).Part(1, 8, sectors));
    fPlatforms.push_back(std::make_unique<TFakeTreePlatform>(*fTrees.back()));
    // Bad sectors are set on the partition, so reads can fail, and the factory reports that they
    // can.
    fPlatforms.back()->Bad_Sectors["sda1"] = Bad;
    return std::make_unique<TLogicalDisk>(*fPlatforms.back(), TTaggedValue(std::string("sda1")));
  }
  bool Can_Fail_Reads() const override { return true; }

 private:
  std::vector<std::unique_ptr<TFakeBlockTree>> fTrees;
  std::vector<std::unique_ptr<TFakeTreePlatform>> fPlatforms;
};

INSTANTIATE_TEST_SUITE_P(LogicalDisk, DriveContract,
                         ::testing::Values(std::make_shared<TLogicalDiskFactory>()),
                         Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
