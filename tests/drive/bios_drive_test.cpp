// Physical disks on the fake tree: numbering, measuring, reading through the aligned path,
// identity texts and the detail text, error codes, reopening, and never writing.
#include "drive/bios_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "drive/drive_list.h"
#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/info_markup.h"

namespace quarvel::testing {
namespace {

// Each test builds its own fake tree; platform reads through tree, so tree must stay declared
// first to be constructed before it.
class BiosDrive : public ::testing::Test {
 protected:
  TFakeBlockTree tree;
  TFakeTreePlatform platform{tree};
};

// Drive numbers count every listed whole disk from 128, including disks that fail to open. The
// dangling sdb still uses 129, so sdc is 130. Numbers below 128, and 131 past the three disks,
// open nothing.
TEST_F(BiosDrive, TheNthWholeDiskIsDriveNumber128PlusN) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Dangling());
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(32)));
  const struct {
    int32_t number;
    bool open;
    const char* device;
  } cases[] = {{128, true, "sda"}, {129, false, ""}, {130, true, "sdc"},
               {131, false, ""},   {0, false, ""},   {1, false, ""}};
  for (const auto& c : cases) {
    // Each drive is destroyed at the end of its pass, which the handle count below depends on.
    TBiosDrive disk(platform, c.number);
    EXPECT_EQ(c.open, disk.Is_Open()) << c.number;
    // A drive that did not open reports -1 as its number and an empty device name, whatever number
    // it was asked for.
    EXPECT_EQ(c.open ? c.number : -1, disk.Get_No()) << c.number;
    EXPECT_EQ(c.device, disk.Device_Name()) << c.number;
  }
  EXPECT_EQ(0, platform.Open_Handles()) << "closed drives keep no handle";
}

TEST_F(BiosDrive, TheDriveListKeepsTheDisksThatOpened) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Dangling());
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(32)));
  // TDriveList takes no platform argument, so this is how it reaches the fake one.
  TInstalledPlatform installed(platform);
  TDriveList list(Physical_Disk_Range(), Drive_Class(dcBiosDrive));
  // Only the two disks that opened are kept; the dangling disk's number 129 is skipped, not
  // reused.
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ(128, list.Get(0)->Get_No());
  EXPECT_EQ(130, list.Get(1)->Get_No());
  // DISKn counts from drive 128, so DISK2 is drive 130, while HDnnn uses the drive number itself.
  // Letter case and a trailing colon do not matter.
  for (const char* text : {"disk2", "DISK2:", "HD130", "hd130:"})
    EXPECT_EQ(list.Get(1), list.Get_Drive(text)) << text;
  // DISK1 would be the dangling disk, which is not in the list.
  EXPECT_EQ(nullptr, list.Get_Drive("DISK1"));
}

// Total_Sectors and Get_LBASecs always count 512-byte units. Get_Sector_Multiplier is the transfer
// sector size over 512, for example 4096 / 512 = 8 for sdc.
TEST_F(BiosDrive, MeasuresLengthGeometryAndSectorSize) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(2048)));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(2048)));
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(64)).Sector_Sizes(4096, 4096));
  tree.Add_Disk(TFakeDisk("sdd", Numbered_Sectors(64)).Sector_Sizes(512, 4096));
  tree.Add_Disk(TFakeDisk("sde", Numbered_Sectors(40000)));
  // 10,080 sectors: more than the disk holds; the made-up geometry never stretches the disk.
  platform.Geometries["sda"] = {10, 16, 63};
  // 2*16*63 = 2016 sectors, which fits within 2048, and the disk still reports its real 2048.
  platform.Geometries["sdb"] = {2, 16, 63};
  const struct {
    int32_t number;
    RGeometry geo;
    int64_t bytes_per_sector;
  } cases[] = {
      {128, {10, 16, 63, 2048}, 512},  {129, {2, 16, 63, 2048}, 512},
      {130, {0, 255, 63, 64}, 4096},  // no kernel geometry: a conventional one
      {131, {0, 255, 63, 64}, 512},  // 512-byte transfers on a disk with 4096-byte physical sectors
      {132, {2, 255, 63, 40000}, 512},
  };
  // Without kernel geometry, the cylinder count is sectors / (255*63), so 64 gives 0 cylinders and
  // 40000 gives 2.
  for (const auto& c : cases) {
    TBiosDrive disk(platform, c.number);
    ASSERT_TRUE(disk.Is_Open()) << c.number;
    EXPECT_EQ(c.geo.C, disk.Get_Geo().C) << c.number;
    EXPECT_EQ(c.geo.H, disk.Get_Geo().H) << c.number;
    EXPECT_EQ(c.geo.S, disk.Get_Geo().S) << c.number;
    EXPECT_EQ(c.geo.Secs, disk.Total_Sectors()) << c.number;
    EXPECT_EQ(c.geo.Secs, disk.Get_LBASecs()) << c.number;
    EXPECT_EQ(c.bytes_per_sector, disk.Get_PhysicalBytesPerSector()) << c.number;
    EXPECT_EQ(c.bytes_per_sector / 512, disk.Get_Sector_Multiplier()) << c.number;
  }
}

// Reading one 512-byte sector on an aligned-only 4096-byte disk reads the whole enclosing block
// and cuts out one eighth. Lba 13 lies in block 1 (sectors 8 to 15) at offset 5*512. The addresses
// are unordered so a block cached from an earlier read cannot hide a wrong offset.
TEST_F(BiosDrive, A4096ByteSectorDiskGivesTheRight512BytesAtAnyAddress) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(96)).Sector_Sizes(4096, 4096));
  platform.Aligned_Only = {"sda"};
  TBiosDrive disk(platform, 128);
  ASSERT_TRUE(disk.Is_Open());
  EXPECT_EQ("_T_", disk.Tlt());
  uint8_t sector[512];
  for (int64_t lba : {13, 0, 7, 8, 95, 41}) {
    uint16_t code = 1;
    ASSERT_TRUE(disk.Read(lba, 1, sector, code)) << lba;
    EXPECT_EQ(lba, Sector_Number(sector));
    // Checking the last byte as well as the number at the front shows all 512 bytes come from the
    // right place.
    EXPECT_EQ(Numbered_Byte(lba, 511), sector[511]) << lba;
  }
}

// _Read checks its arguments before any transfer. Sector 16 is one past the last sector, 15.
TEST_F(BiosDrive, ReadsOutsideTheDiskOrOfNegativeLengthRaise) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  TBiosDrive disk(platform, 128);
  uint8_t buf[1024];
  uint16_t code = 0;
  try {
    disk._Read(16, 1, buf, code);
    FAIL() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ("Trying to read non existing sector 16 on drive 128 (XR#185)", e.Message());
  }
  // The code is set to 0xFFFF before the exception leaves.
  EXPECT_EQ(0xFFFF, code);
  try {
    disk._Read(0, -1, buf, code);
    FAIL() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ("Trying to read invalid number of sectors (-1) on drive 128 (XR#172)", e.Message());
  }
  // A CHS request fails without raising as long as its count is valid; a negative count still
  // raises.
  EXPECT_FALSE(disk._Read_CHS(0, 0, 1, 1, buf, code)) << "disks are addressed by LBA only";
  EXPECT_EQ(0xFFFF, code);
  EXPECT_THROW(disk._Read_CHS(0, 0, 1, -1, buf, code), ENotifyException);
}

// A read of sectors 2 and 3 fails as a whole when 3 is bad. The failure counts once per call, not
// once per sector.
TEST_F(BiosDrive, FailedReadsCountAndExplainTheirCode) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  platform.Bad_Sectors["sda"] = {3};
  TBiosDrive disk(platform, 128);
  uint8_t buf[512 * 4];
  uint16_t code = 0;
  EXPECT_FALSE(disk.Read(2, 2, buf, code));
  EXPECT_EQ(System_Error_Code(EIO), code);
  EXPECT_EQ(1, disk.Get_BadReadWriteAttempts());
  // Codes made with System_Error_Code get the system text plus the errno. Plain small numbers use
  // the program's own table, which falls back to "Unknown error (n)".
  const std::pair<uint16_t, const char*> texts[] = {
      {System_Error_Code(EIO), "Input/output error (errno 5)"},
      {System_Error_Code(ENOMEDIUM), "No medium found (errno 123)"},
      // The program's own codes keep their texts, though the system has numbers 5 and 25 too.
      {5, "Reset failed"},
      {25, "Unknown error (25)"},
      {170, "Drive not ready"},
      {204, "Write fault"},
      {255, "Sense operation failed"},
      {0xFF04, "Sector out of range (65284)"},  // not a disk-service code: the drive's own table
  };
  for (const auto& [number, text] : texts) EXPECT_EQ(text, disk.Info_Error_Code(number));
}

// Three small disks come before sdd, so drive 131 is DISK3. Its 2048 sectors * 512 bytes =
// 1,048,576 bytes, shown as 1,024 KB.
TEST_F(BiosDrive, IdentityTextsNameTheDiskByItsIndex) {
  for (const char* name : {"sda", "sdb", "sdc"})
    tree.Add_Disk(TFakeDisk(name, Numbered_Sectors(4)));
  tree.Add_Disk(TFakeDisk("sdd", Numbered_Sectors(2048)).Identity("QV Disk 500", "S3Z9"));
  TBiosDrive disk(platform, 131);
  ASSERT_TRUE(disk.Is_Open());
  EXPECT_EQ("Physical hard drive", disk.Info_Drive_Typ());
  EXPECT_EQ("HD131:", disk.Info_Drive_Letter());
  EXPECT_EQ("DISK3", disk.Info_Drive_Letter_Ex());
  EXPECT_EQ("DISK3:", disk.Info_Drive_Letter_Exx());
  EXPECT_EQ("HD131", disk.Info_Drive_Letter_Without_Colon());
  EXPECT_EQ("Physical hard drive 1,024 KB (DISK3) - QV Disk 500", disk.Info_For_Treeview());
  EXPECT_EQ("Physical hard drive 1,024 KB (DISK3:) - QV Disk 500", disk.Info_For_Treeview_Exx());
  EXPECT_EQ("QV Disk 500", disk.Get_IDE_Name());
  EXPECT_EQ("QV Disk 500", disk.Get_HDD_ProductID());
  EXPECT_EQ("S3Z9", disk.Get_HDD_SerialNo());
  // Drive 131 is opened with no kernel geometry, so it has 2048 / (255*63) = 0 cylinders.
  EXPECT_EQ("drive 131, X, Geo (0*255*63=2048), LBA 2048, 1,024 KB", disk.Info());

  // A four-sector disk holds 2048 bytes, shown as 2.00 KB. With no model, the " - model" tail is
  // left off.
  TBiosDrive bare(platform, 128);
  EXPECT_EQ("Physical hard drive 2.00 KB (DISK0)", bare.Info_For_Treeview()) << "no model";
  EXPECT_EQ("", bare.Get_IDE_Name());
}

// The disk ID is the four bytes at offset 440 of sector 0, read little-endian, so 4D 3C 2B 1A
// gives 0x1A2B3C4D. 64 sectors are 32.0 KB.
TEST_F(BiosDrive, DetailsShowModelSerialAndTheDiskSignature) {
  std::vector<uint8_t> content = Numbered_Sectors(64);
  const uint8_t signature[] = {0x4D, 0x3C, 0x2B, 0x1A};
  std::copy(std::begin(signature), std::end(signature), content.begin() + 440);
  tree.Add_Disk(TFakeDisk("sda", content).Identity("QV Disk 500", "S3Z9"));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(64)));
  platform.Bad_Sectors["sdb"] = {0};

  TBiosDrive disk(platform, 128);
  EXPECT_EQ(0x1A2B3C4D, disk.Get_Disk_ID());
  const std::string text = Info_To_Text(disk.Info_Details_QVX(false));
  EXPECT_NE(std::string::npos, text.find("DISK0 (32.0 KB)")) << text;
  for (const char* row : {"Drive model:", "Drive serial:", "Disk ID:"})
    EXPECT_NE(std::string::npos, text.find(row)) << row << "\n" << text;
  EXPECT_NE(std::string::npos, text.find("QV Disk 500")) << text;
  EXPECT_NE(std::string::npos, text.find("1A2B3C4D")) << text;
  const std::string html = disk.Info_Details_QVX(true);
  // The HTML form starts with the title row, with no leading text.
  EXPECT_EQ(0u, html.find("<isep><b>DISK0 (32.0 KB)</b><br>")) << html;

  // Drive 129 is sdb, whose sector 0 is bad. The ID comes back as -1 and shows as FFFFFFFF in the
  // details.
  TBiosDrive unreadable(platform, 129);
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);  // the details read sector 0 for its checksum
  EXPECT_EQ(-1, unreadable.Get_Disk_ID());
  EXPECT_NE(std::string::npos, unreadable.Info_Details_QVX(false).find("FFFFFFFF"));
}

// Reopen swaps the handle for a new one instead of adding a second.
TEST_F(BiosDrive, ReopenRenewsTheHandleAndAVanishedDeviceFailsReads) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  TBiosDrive disk(platform, 128);
  EXPECT_TRUE(disk.Reopen());
  EXPECT_EQ(1, platform.Open_Handles());
  uint8_t buf[512];
  uint16_t code = 0;
  EXPECT_TRUE(disk.Read(5, 1, buf, code));
  EXPECT_EQ(5, Sector_Number(buf));

  // With the device file gone, Reopen fails and closes the old handle. The drive keeps the size
  // measured at opening and stays listed, but reads fail with 0xFFFF.
  std::filesystem::remove(tree.Device_File("sda"));
  EXPECT_FALSE(disk.Reopen());
  EXPECT_EQ(0, platform.Open_Handles());
  EXPECT_TRUE(disk.Is_Open()) << "still listed, as measured";
  EXPECT_FALSE(disk.Read(5, 1, buf, code));
  EXPECT_EQ(0xFFFF, code);
}

// The duplicate measures the same disk through its own handle, so two handles are open.
TEST_F(BiosDrive, ADuplicateReadsTheSameDisk) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(8)));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)));
  TBiosDrive disk(platform, 129);
  const auto copy = disk.Duplicate_Instance();
  ASSERT_TRUE(copy->Is_Open());
  EXPECT_EQ(129, copy->Get_No());
  EXPECT_EQ(16, copy->Total_Sectors());
  EXPECT_EQ(2, platform.Open_Handles());
}

// The access mode of every handle to a file below Folder, from /proc/self/fdinfo.
std::vector<int> Access_Modes_Below(const std::string& Folder) {
  // Links that cannot be read, or that point outside Folder, are skipped. The flags line in fdinfo
  // is octal, and only the access-mode bits are kept.
  std::vector<int> modes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (ec || target.string().rfind(Folder, 0) != 0) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string key; info >> key;) {
      if (key != "flags:") continue;
      std::string octal;
      info >> octal;
      modes.push_back(std::stoi(octal, nullptr, 8) & O_ACCMODE);
    }
  }
  return modes;
}

// The only handle under the tree is read-only, right after opening.
TEST_F(BiosDrive, NeverOpensADeviceForWritingAndRefusesWrites) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  TBiosDrive disk(platform, 128);
  const std::vector<int> modes = Access_Modes_Below(tree.Root());
  ASSERT_EQ(1u, modes.size());
  EXPECT_EQ(O_RDONLY, modes[0]);

  // Even in read-write access mode, Write refuses with kErrReadOnly and the device file stays byte
  // for byte as made.
  TScopedAccessMode writable(am_ReadWrite);
  const std::vector<uint8_t> zeros(512, 0);
  uint16_t code = 0;
  EXPECT_FALSE(disk.Write(3, 1, zeros.data(), code));
  EXPECT_EQ(kErrReadOnly, code);
  EXPECT_EQ(Numbered_Sectors(16), Read_File(tree.Device_File("sda")));
}

}  // namespace
}  // namespace quarvel::testing
