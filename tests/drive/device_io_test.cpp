// The raw device reads shared by disks and volumes: the aligned span of a request, the transfer
// limit, and devices that insist on aligned transfers.
#include "drive/device_io.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/error_codes.h"

namespace quarvel::testing {
namespace {

// Rows are count, physical sector size, first LBA, expected span. For example {2, 4096, 13}: eight
// 512-byte sectors make one physical sector, so 13 lies in 8..15 and AlignedStart is 8 with
// HeadSkip (13-8)*512 = 2560. The request ends at 14, so TailSkip is (16-15)*512 = 512 and
// AlignedBytes is one physical sector, 4096.
TEST(AlignSpan, CoversWholePhysicalSectors) {
  const struct {
    int32_t count;
    int64_t p, lba;
    TAlignedSpan span;
  } cases[] = {
      {2, 4096, 13, {8, 4096, 2560, 512}},
      {1, 4096, 8, {8, 4096, 0, 3584}},
      {8, 4096, 15, {8, 8192, 3584, 512}},
      {3, 512, 5, {5, 1536, 0, 0}},
      {1, 2048, 3, {0, 2048, 1536, 0}},
      {128, 4096, 7, {0, 69632, 3584, 512}},  // the widest span of one transfer
  };
  // In the last row, sectors 7..134 run from physical sector 0..7 through 128..135. That is
  // 136*512 = 69632 bytes, the most any 128-sector request can need.
  for (const auto& c : cases) {
    TAlignedSpan span;
    ASSERT_TRUE(Align_Span(c.count, c.p, c.lba, span));
    EXPECT_EQ(c.span.AlignedStart, span.AlignedStart) << c.p << " " << c.lba;
    EXPECT_EQ(c.span.AlignedBytes, span.AlignedBytes) << c.p << " " << c.lba;
    EXPECT_EQ(c.span.HeadSkip, span.HeadSkip) << c.p << " " << c.lba;
    EXPECT_EQ(c.span.TailSkip, span.TailSkip) << c.p << " " << c.lba;
  }
}

// 520 is none of the four allowed sizes, so Align_Span fails after one error dialog; the scripted
// OK answers it.
TEST(AlignSpan, RefusesOddSectorSizesWithADialog) {
  TScriptedInteraction ui;
  ui.Answer(mrOk);
  TAlignedSpan span;
  EXPECT_FALSE(Align_Span(1, 520, 0, span));
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Sector size must be 512, 1024, 2048, or 4096, not 520", ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtError, ui.Messages[0].Kind);
}

// Add gives each disk numbered sectors and passes one sector size for both size arguments. Open
// checks each handle and records it so TearDown closes it.
class DeviceRead : public ::testing::Test {
 protected:
  void Add(const std::string& name, int64_t sectors, int64_t logical) {
    tree.Add_Disk(TFakeDisk(name, Numbered_Sectors(sectors)).Sector_Sizes(logical, logical));
  }
  int Open(const std::string& name) {
    int error = 0;
    const int handle = platform.Open(name, error);
    EXPECT_GE(handle, 0) << name;
    handles.push_back(handle);
    return handle;
  }
  void TearDown() override {
    for (int handle : handles) platform.Close(handle);
  }

  TFakeBlockTree tree;
  TFakeTreePlatform platform{tree};
  std::vector<int> handles;
};

TEST_F(DeviceRead, AnAlignedOnlyDeviceGivesTheRightSectorsAtEveryAddress) {
  Add("sda", 64, 4096);
  platform.Aligned_Only = {"sda"};
  const int handle = Open("sda");
  std::vector<uint8_t> buf(3 * 512);
  // Every start from 0 to 61 keeps three sectors inside the 64, so the request falls at each of
  // the eight offsets within a 4096-byte physical sector.
  for (int64_t lba = 0; lba + 3 <= 64; ++lba) {
    uint16_t code = 1;
    ASSERT_TRUE(Device_Read(platform, handle, 3, buf.data(), code, 4096, lba)) << lba;
    EXPECT_EQ(0, code);
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(lba + i, Sector_Number(buf.data() + i * 512));
  }
  EXPECT_TRUE(Device_Bounce_Active());
  // Once the aligned path is on, a device with 512-byte sectors is read through it as well.
  Add("sdb", 16, 512);
  const int other = Open("sdb");
  uint16_t code = 1;
  ASSERT_TRUE(Device_Read(platform, other, 2, buf.data(), code, 512, 7));
  EXPECT_EQ(8, Sector_Number(buf.data() + 512));
}

TEST_F(DeviceRead, TransfersAreLimitedTo128Sectors) {
  Add("sda", 256, 512);
  const int handle = Open("sda");
  TScriptedInteraction ui;
  ui.Answer(mrOk);
  std::vector<uint8_t> buf(129 * 512);
  uint16_t code = 0;
  const int reads = platform.Reads;
  EXPECT_FALSE(Device_Read(platform, handle, 129, buf.data(), code, 512, 0));
  // 0xFFFF marks a failure that is not a system error.
  EXPECT_EQ(0xFFFF, code);
  EXPECT_EQ(reads, platform.Reads) << "refused before the device is asked";
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Reading more than 128 sectors: 129 (XR#264)", ui.Messages[0].Msg);
  EXPECT_TRUE(Device_Read(platform, handle, 128, buf.data(), code, 512, 100));
  // 128 sectors from 100 end at 100+127 = 227, the largest transfer allowed.
  EXPECT_EQ(227, Sector_Number(buf.data() + 127 * 512));
}

TEST_F(DeviceRead, FailuresGiveTheSystemCodeOrFFFF) {
  Add("sda", 16, 512);
  platform.Bad_Sectors["sda"] = {5};
  const int handle = Open("sda");
  std::vector<uint8_t> buf(4 * 512);
  uint16_t code = 0;
  // Sectors 4..5 include bad sector 5, so the device's EIO comes back through System_Error_Code.
  EXPECT_FALSE(Device_Read(platform, handle, 2, buf.data(), code, 512, 4));
  EXPECT_EQ(System_Error_Code(EIO), code) << "kept apart from the program's code 5";
  // 14 + 4 = 18 passes the disk's 16 sectors; this case and the invalid handle both give 0xFFFF
  // instead of a system code.
  EXPECT_FALSE(Device_Read(platform, handle, 4, buf.data(), code, 512, 14)) << "past the end";
  EXPECT_EQ(0xFFFF, code);
  EXPECT_FALSE(Device_Read(platform, -1, 1, buf.data(), code, 512, 0));
  EXPECT_EQ(0xFFFF, code);
  // Sectors 6..7 avoid bad sector 5, so the same handle still reads after a failure.
  EXPECT_TRUE(Device_Read(platform, handle, 2, buf.data(), code, 512, 6));
}

}  // namespace
}  // namespace quarvel::testing
