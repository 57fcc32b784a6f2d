// The Linux block-device platform on a fake tree: which devices are disks and which volumes,
// sizes of files standing for devices, identity texts, where partitions lie, mount points and
// the one-line report of disks that could not be opened.
#include "drive/block_device_platform.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "fixtures/fake_block_tree.h"

namespace quarvel::testing {
namespace {

// The count is cast to size_t before multiplying, so the byte count is computed in size_t.
std::vector<uint8_t> Zeros(int64_t sectors) {
  return std::vector<uint8_t>(static_cast<size_t>(sectors) * 512, 0);
}

class BlockDevicePlatform : public ::testing::Test {
 protected:
  TFakeBlockTree tree;
  // The platform sees only the fake tree's sys, dev and proc roots.
  TLinuxBlockDevices platform{tree.Roots()};
};

// The seven disks added here are never listed as whole disks, and loop0 has no backing file. Of
// these, only md0 and dm-0 appear among the volumes.
TEST_F(BlockDevicePlatform, ListsWholeDisksAndVolumesInNameOrder) {
  for (const char* name : {"sdb", "ram0", "zram0", "fd0", "loop0", "md0", "dm-0"})
    tree.Add_Disk(TFakeDisk(name, Zeros(8)));
  tree.Add_Disk(TFakeDisk("loop1", Zeros(8)).Backed_By("/srv/a.img"));
  tree.Add_Disk(TFakeDisk("nvme0n1", Zeros(64)).Part(1, 8, 16));
  tree.Add_Disk(TFakeDisk("sda", Zeros(64)).Part(2, 40, 8).Part(1, 8, 16));
  // Placeholders without a medium take no number.
  for (const char* name : {"nbd0", "sdc", "sr0"}) tree.Add_Disk(TFakeDisk(name, Zeros(0)));
  tree.Add_Disk(TFakeDisk("loop2", Zeros(0)).Backed_By("/srv/empty.img"));
  tree.Add_Disk(TFakeDisk("nbd1", Zeros(8)));

  // Real disks first, so attaching an image never renumbers them.
  EXPECT_EQ((std::vector<std::string>{"nvme0n1", "sda", "sdb", "loop1", "nbd1"}),
            platform.Whole_Disks());
  // Partitions in number order; disks without partitions hold a volume themselves.
  EXPECT_EQ((std::vector<std::string>{"dm-0", "loop1", "md0", "nbd1", "nvme0n1p1", "sda1", "sda2",
                                      "sdb"}),
            platform.Volumes());
}

// Part(1, 16, 32) is partition 1 starting at sector 16 and 32 sectors long, so sda1 measures
// 32*512 bytes.
TEST_F(BlockDevicePlatform, AFileStandingForADeviceHasItsLengthAndTheSectorSizesOfSysfs) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(64)).Sector_Sizes(4096, 4096).Part(1, 16, 32));
  tree.Add_Disk(TFakeDisk("sdb", Zeros(24)).Sector_Sizes(512, 4096));
  const struct {
    const char* name;
    int64_t bytes, logical, physical;
  } cases[] = {{"sda", 64 * 512, 4096, 4096},
               {"sda1", 32 * 512, 4096, 4096},  // a partition has its disk's queue
               {"sdb", 24 * 512, 512, 4096}};
  for (const auto& c : cases) {
    int error = -1;
    const int handle = platform.Open(c.name, error);
    ASSERT_GE(handle, 0) << c.name;
    TDeviceSizes sizes;
    EXPECT_TRUE(platform.Sizes(handle, c.name, sizes, error));
    EXPECT_EQ(c.bytes, sizes.Bytes) << c.name;
    EXPECT_EQ(c.logical, sizes.LogicalSectorSize) << c.name;
    EXPECT_EQ(c.physical, sizes.PhysicalSectorSize) << c.name;
    TDeviceGeometry geo;
    // A plain file standing for a device reports no geometry, so callers must make one up.
    EXPECT_FALSE(platform.Geometry(handle, c.name, c.bytes / 512, geo)) << "a file has none";
    platform.Close(handle);
  }
}

// A dangling device file yields ENOENT from Open.
TEST_F(BlockDevicePlatform, OpeningAMissingDeviceGivesTheSystemError) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(8)).Dangling());
  int error = 0;
  EXPECT_EQ(-1, platform.Open("sda", error));
  EXPECT_EQ(ENOENT, error);
  // An unknown name also gives -1.
  EXPECT_EQ(-1, platform.Open("sdq", error));
}

// A disk with no identity in sysfs is still Available, with empty texts. Only a disk the tree
// lacks, or a name like ../sda reaching outside it, gives Available false.
TEST_F(BlockDevicePlatform, IdentityComesFromSysfsWithoutPadding) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(8)).Identity("QV Disk 500", "S3Z9NB0K123", "ATA", "2B6Q"));
  tree.Add_Disk(TFakeDisk("sdb", Zeros(8)));
  const TDiskIdentity known = platform.Identity("sda");
  EXPECT_TRUE(known.Available);
  EXPECT_EQ("QV Disk 500", known.Model);
  EXPECT_EQ("S3Z9NB0K123", known.Serial);
  EXPECT_EQ("ATA", known.Vendor);
  EXPECT_EQ("2B6Q", known.Revision);
  const TDiskIdentity bare = platform.Identity("sdb");
  EXPECT_TRUE(bare.Available);
  EXPECT_EQ("", bare.Model);
  EXPECT_FALSE(platform.Identity("sdx").Available);
  EXPECT_FALSE(platform.Identity("../sda").Available);
}

// Part(5, 30, 20) gives partition 5 from sector 30, 20 sectors long.
TEST_F(BlockDevicePlatform, ExtentsTellTheDiskPartitionStartAndSize) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(64)).Removable_Medium().Part(1, 8, 16).Part(5, 30, 20));
  TDeviceExtent extent;
  ASSERT_TRUE(platform.Extent("sda5", extent));
  EXPECT_EQ("sda", extent.Disk);
  EXPECT_EQ(5, extent.Partition);
  EXPECT_EQ(30, extent.Start);
  EXPECT_EQ(20, extent.Sectors);
  // For a whole disk, Extent succeeds but leaves Disk empty, and Sectors is the disk's full
  // length.
  ASSERT_TRUE(platform.Extent("sda", extent));
  EXPECT_EQ("", extent.Disk);
  EXPECT_EQ(64, extent.Sectors);
  EXPECT_FALSE(platform.Extent("sdb1", extent));
  // sda is marked removable; its partitions inherit that.
  EXPECT_TRUE(platform.Removable("sda5")) << "a partition of a removable disk";
  EXPECT_EQ(2u, platform.Partitions("sda").size());
}

TEST_F(BlockDevicePlatform, DeviceFilesFollowTheKernelsNodeName) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(8)));
  EXPECT_EQ(tree.Device_File("sda"), platform.Device_Path("sda"));
  // Without sysfs the "!" of a kernel name stands for a folder.
  EXPECT_EQ(tree.Roots().Dev + "/cciss/c0d0", platform.Device_Path("cciss!c0d0"));
}

// The mount point's name holds a space.
TEST_F(BlockDevicePlatform, AMountedVolumeHasTheFiguresOfItsMountPoint) {
  tree.Add_Disk(TFakeDisk("sda", Zeros(64)).Part(1, 8, 16).Part(2, 24, 16));
  TTempFolder mounted;
  const std::string point = mounted / "my stick";
  std::filesystem::create_directory(point);
  tree.Add_Mount("sda2", point, "vfat");

  const TMountFacts facts = platform.Mount_Facts("sda2");
  ASSERT_TRUE(facts.Mounted);
  EXPECT_EQ(point, facts.MountPoint);
  struct statvfs vfs {};
  ASSERT_EQ(0, statvfs(point.c_str(), &vfs));
  // Blocks and FragmentSize match what statvfs reports for the mount point itself.
  EXPECT_EQ(vfs.f_blocks, facts.Blocks);
  EXPECT_EQ(vfs.f_frsize, facts.FragmentSize);
  EXPECT_FALSE(platform.Mount_Facts("sda1").Mounted);
}

// An empty text means every disk opened. Each failure adds its device file and the system's text
// for its error, separated by commas. The count picks "disk" or "disks".
TEST_F(BlockDevicePlatform, UnreadableDisksAreCountedInOneLineWithTheSystemsReason) {
  TFakeTreePlatform fake(tree);
  TInstalledPlatform installed(fake);
  tree.Add_Disk(TFakeDisk("sda", Zeros(8)));
  EXPECT_EQ("", Unreadable_Disks_Text());
  tree.Add_Disk(TFakeDisk("sdb", Zeros(8)).Dangling());
  EXPECT_EQ(
      "1 disk could not be opened: " + tree.Device_File("sdb") + " (No such file or directory)",
      Unreadable_Disks_Text());
  // A sandbox refuses the device even to root: no guess about access rights.
  tree.Add_Disk(TFakeDisk("sdc", Zeros(8)));
  // EPERM is forced for sdc; the device file itself is sound.
  fake.Open_Errors["sdc"] = EPERM;
  EXPECT_EQ("2 disks could not be opened: " + tree.Device_File("sdb") +
                " (No such file or directory), " + tree.Device_File("sdc") +
                " (Operation not permitted)",
            Unreadable_Disks_Text());
  // Only a refused permission says what reading needs.
  fake.Open_Errors["sdc"] = EACCES;
  // Only for EACCES is the read-access hint appended after a semicolon.
  EXPECT_EQ("2 disks could not be opened: " + tree.Device_File("sdb") +
                " (No such file or directory), " + tree.Device_File("sdc") +
                " (Permission denied); reading a disk needs read access to its device file",
            Unreadable_Disks_Text());
  // Building the report opens and closes each disk, leaving no handle behind.
  EXPECT_EQ(0, fake.Open_Handles());
}

// Each variable is read on its own. An unset one falls back to the real tree, so Dev stays /dev
// while the other two move.
TEST(EnvironmentRoots, ComeFromTheTestingVariablesOrTheRealTrees) {
  unsetenv("QUARVEL_SYSFS_ROOT");
  unsetenv("QUARVEL_DEV_ROOT");
  unsetenv("QUARVEL_PROC_ROOT");
  const TEnvironmentRoots real = Roots_From_Environment();
  EXPECT_EQ("/sys", real.Sys);
  EXPECT_EQ("/dev", real.Dev);
  EXPECT_EQ("/proc", real.Proc);
  setenv("QUARVEL_SYSFS_ROOT", "/tmp/s", 1);
  setenv("QUARVEL_PROC_ROOT", "/tmp/p", 1);
  const TEnvironmentRoots fake = Roots_From_Environment();
  EXPECT_EQ("/tmp/s", fake.Sys);
  EXPECT_EQ("/dev", fake.Dev);
  EXPECT_EQ("/tmp/p", fake.Proc);
  // The variables are unset again so later tests see the real roots.
  unsetenv("QUARVEL_SYSFS_ROOT");
  unsetenv("QUARVEL_PROC_ROOT");
}

}  // namespace
}  // namespace quarvel::testing
