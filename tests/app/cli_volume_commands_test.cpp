// partitions and volumes on a drive without a partition table or volume: the plain form says
// so instead of printing nothing, the JSON form is an empty array.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/test_files.h"

namespace quarvel::testing {
namespace {

TEST(CliVolumeCommands, ADriveWithoutTableOrVolumeSaysSo) {
  TTempFolder folder;
  const std::string image = folder / "blank.img";
  Write_File(image, Pattern(64 * 512, 9));
  const struct {
    std::string args;
    std::string out;
  } cases[] = {
      {"partitions " + image, "no partition table\n"},
      {"partitions " + image + " --json", "[]\n"},
      {"volumes " + image, "no FAT or NTFS volume found\n"},
      {"volumes " + image + " --json", "[]\n"},
  };
  for (const auto& c : cases) {
    const TCliRun run = Run_Cli(c.args);
    EXPECT_EQ(0, run.status) << c.args << "\n" << run.err;
    EXPECT_EQ(c.out, run.out) << c.args;
  }
}

}  // namespace
}  // namespace quarvel::testing
