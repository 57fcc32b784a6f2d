// A real block device: a small image attached read-only to a loop device is found among the
// whole disks and read as a physical disk. Needs root and a free loop device; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "drive/bios_drive.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"

namespace quarvel::testing {
namespace {

class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
    if (!Tool_Available("losetup")) GTEST_SKIP() << "losetup (util-linux) is not installed";
    Write_File(image, Numbered_Sectors(2048));
    const TToolRun run = Run_Tool(Sbin_Command("losetup -f --show -r " + image));
    if (run.ExitCode != 0 || run.Output.rfind("/dev/loop", 0) != 0)
      GTEST_SKIP() << "no loop device could be attached: " << run.Output;
    device = run.Output.substr(0, run.Output.find('\n'));
  }
  void TearDown() override {
    if (!device.empty()) {
      const TToolRun run = Run_Tool(Sbin_Command("losetup -d " + device));
      EXPECT_EQ(0, run.ExitCode) << "detaching " << device << ": " << run.Output;
    }
  }

  TTempFolder folder;
  const std::string image = folder / "disk.img";
  std::string device;
};

TEST_F(LoopDevice, AnAttachedImageIsReadAsAPhysicalDisk) {
  TLinuxBlockDevices platform;
  const std::string name = device.substr(5);  // "/dev/loop3" -> "loop3"
  const std::vector<std::string> disks = platform.Whole_Disks();
  const auto it = std::find(disks.begin(), disks.end(), name);
  ASSERT_NE(disks.end(), it) << name << " is attached but not listed";
  const auto index = static_cast<int32_t>(it - disks.begin());
  if (index > 15) GTEST_SKIP() << name << " is disk " << index << ", beyond the drive range";

  TBiosDrive disk(platform, 128 + index);
  ASSERT_TRUE(disk.Is_Open());
  EXPECT_EQ(2048, disk.Total_Sectors());
  EXPECT_EQ(512, disk.Get_PhysicalBytesPerSector());
  EXPECT_EQ("DISK" + std::to_string(index), disk.Info_Drive_Letter_Ex());
  std::vector<uint8_t> buf(64 * 512);
  for (int64_t lba : {0, 1000, 1984}) {
    uint16_t code = 1;
    ASSERT_TRUE(disk.Read(lba, 64, buf.data(), code)) << "code " << code;
    for (int64_t i = 0; i < 64; i += 21)
      EXPECT_EQ(lba + i, Sector_Number(buf.data() + i * 512)) << lba;
  }
}

}  // namespace
}  // namespace quarvel::testing
