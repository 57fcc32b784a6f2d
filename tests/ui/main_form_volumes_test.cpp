// The Volume and Region labels while hovering: the window finds the volumes through the
// drive's partition table and names the region of every sector under the mouse.
#include "fixtures/tool_runner.h"
#include "main_form_fixture.h"

namespace quarvel::test {
namespace {

using testing::Run_Tool;
using testing::Sbin_Command;

TEST_F(MainFormTest, HoverNamesTheVolumeAndRegionOfAPartitionedImage) {
  for (const char* tool : {"sfdisk", "mkfs.fat"})
    if (!testing::Tool_Available(tool)) GTEST_SKIP() << tool << " is not installed";
  // 8 MiB, one FAT16 partition at 2048 of 14,336 sectors: 4 reserved sectors, 1 sector per
  // cluster, two FATs of 56 sectors (as minfo reports) from 2052, 512 root entries in 32
  // sectors from 2164, so cluster 2 is sector 2196.
  const std::string image = Folder / "fat16.img";
  for (const std::string& command :
       {"truncate -s 8M '" + image + "'",
        "printf 'start=2048, size=14336, type=06\\n' | " +
            Sbin_Command("sfdisk -q '" + image + "'"),
        Sbin_Command("mkfs.fat -F 16 -s 1 -R 4 -r 512 --offset 2048 '" + image + "' 7168")}) {
    const auto run = Run_Tool(command);
    ASSERT_EQ(0, run.ExitCode) << command << "\n" << run.Output;
  }
  Start({image});
  ASSERT_NE(nullptr, Form->Get_Drive());
  // Nothing hovered yet on the new drive.
  EXPECT_EQ("n/a", Text("Label_Volume"));
  const std::string volume = "?: 7 MB (14,336 sectors), FAT16, 1 sec/cluster, start at 2,048";
  const struct {
    int64_t sector;
    std::string volume;
    std::string region;
  } cases[] = {
      {100, "", ""},  // before the partition: no volume
      {2048, volume, "Boot sector"},
      {2049, volume, "Reserved"},
      {2053, volume, "Fat1 x0100 (256)"},
      {2108, volume, "Fat2 x0000 (0)"},
      {2164, volume, "Root directory"},
      {2196, volume, "Cluster x00000002 (2)"},
      {2306, volume, "Cluster x00000070 (112)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    Hover(c.sector);
    ASSERT_EQ(c.sector, Form->Get_LastSector());
    EXPECT_EQ(c.volume, Text("Label_Volume"));
    EXPECT_EQ(c.region, Text("Label_Region"));
  }

  // A drive without volumes names none of the previous drive's.
  TLowLevelDrive* plain = Form->Get_DList()->Get_Drive(Image("plain.img", 3000));
  Form->Take_Drive(plain, true);
  Settle();
  ASSERT_EQ(plain, Form->Get_Drive());
  EXPECT_EQ("n/a", Text("Label_Volume"));
  Hover(2049);
  ASSERT_EQ(2049, Form->Get_LastSector());
  EXPECT_EQ("", Text("Label_Volume"));
  EXPECT_EQ("", Text("Label_Region"));
}

}  // namespace
}  // namespace quarvel::test
