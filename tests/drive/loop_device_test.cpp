// A real block device: a small image attached read-only to a loop device is found among the
// whole disks and read as a physical disk; attached writable, no writer writes onto it. Needs
// root and a free loop device; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "drive/bios_drive.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "fixtures/loop_device.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "foundation/output_file.h"

namespace quarvel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class LoopDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    Write_File(image, Numbered_Sectors(2048));
    loop = std::make_unique<TLoopDevice>(image, Read_Only());
    if (loop->Device().empty()) GTEST_SKIP() << loop->Why_Not();
    device = loop->Device();
  }
  void TearDown() override {
    if (loop) {
      EXPECT_TRUE(loop->Detach()) << device << ": " << loop->Why_Not();
    }
  }
  virtual bool Read_Only() const { return true; }

  TTempFolder folder;
  const std::string image = folder / "disk.img";
  std::unique_ptr<TLoopDevice> loop;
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

// Attached writable, so that a write the guard let through would change the device's bytes.
class WritableLoopDevice : public LoopDevice {
 protected:
  bool Read_Only() const override { return false; }
};

TEST_F(WritableLoopDevice, NoWriterWritesOntoTheDeviceOrTheDiskShown) {
  const std::vector<uint8_t> before = Read_File(image);
  const std::string link = folder / "link-to-device";
  std::filesystem::create_symlink(device, link);
  // Whatever is shown, a block device is no output file, under its name or a link's.
  for (const std::string& name : {device, link})
    EXPECT_THAT([&] { TOutputFile out(name, {}); },
                ThrowsMessage<EFCreateError>(HasSubstr("It is a block device")))
        << name;

  TLinuxBlockDevices platform;
  const std::vector<std::string> disks = platform.Whole_Disks();
  const auto it = std::find(disks.begin(), disks.end(), loop->Name());
  ASSERT_NE(disks.end(), it) << device << " is attached but not listed";
  const auto index = static_cast<int32_t>(it - disks.begin());
  if (index > 15) GTEST_SKIP() << device << " is disk " << index << ", beyond the drive range";
  TBiosDrive disk(platform, 128 + index);
  ASSERT_TRUE(disk.Is_Open());
  // The disk shown reads its device and the file behind it: both are protected.
  const TProtectedFiles shown(disk.Source_Files());
  struct stat st {};
  for (const std::string& name : {device, image}) {
    ASSERT_EQ(0, stat(name.c_str(), &st)) << name;
    EXPECT_TRUE(shown.Contains({st.st_dev, st.st_ino})) << name;
  }

  // The data file of the disk shown goes nowhere near it.
  TColors colors(&disk, kViewCount);
  ASSERT_NE(0, colors.Get_Item(0, vwEntropy));  // a value, so there is something to save
  const std::string hard_link = folder / "hard-link.img";
  std::filesystem::create_hard_link(image, hard_link);
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {device, "drive being shown"},
      {link, "drive being shown"},
      {image, "drive being shown"},
      {hard_link, "drive being shown"},
  };
  for (const auto& c : cases)
    EXPECT_THAT([&] { colors.Save_Data(c.name); },
                ThrowsMessage<EFCreateError>(HasSubstr(c.reason)))
        << c.name;

  EXPECT_EQ(before, Read_File(image));
  std::vector<uint8_t> through(before.size());
  std::ifstream(device, std::ios::binary)
      .read(reinterpret_cast<char*>(through.data()), static_cast<std::streamsize>(through.size()));
  EXPECT_EQ(before, through) << "the device's bytes changed";
}

}  // namespace
}  // namespace quarvel::testing
