// A RAID set made from the demo disk by scripts/make-raid-fixtures, with members dropped, shows
// through its virtual image the same partitions, volumes and map as the disk itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/demo_image.h"
#include "fixtures/source_scripts.h"
#include "fixtures/test_files.h"

namespace {

using quarvel::testing::Run_Cli;

// Reads the whole file in binary mode, so outputs and PNGs can be compared byte for byte.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliVirtualImage : public ::testing::Test {
 protected:
  // Runs once for the whole suite: it builds the demo disk, then three RAID sets from it. A
  // missing script or tool ends in fSkip and a failed build in fFailure. SetUp turns these into a
  // skip or a failure for every test, so no test runs on a partly built fixture.
  static void SetUpTestSuite() {
    const auto raid = quarvel::testing::Find_Source_Script("make-raid-fixtures");
    if (raid.empty()) {
      fSkip = "scripts not found from QUARVEL_CLI";
      return;
    }
    fFolder = new quarvel::testing::TTempFolder();
    fImage = *fFolder / "demo.img";
    const std::string err = *fFolder / "make.err";
    const auto demo = quarvel::testing::Make_Demo_Image(fImage, err);
    fSkip = demo.Skip;
    fFailure = demo.Failure;
    if (!fSkip.empty() || !fFailure.empty()) return;
    struct TSet {
      const char* args;
      const char* folder;
    };
    // The sets are RAID5 with member 2 dropped, RAID6 with two of five members dropped, and RAID0
    // with none dropped. Their order fixes the order of fVims, and fVims[0] is the RAID5 set that
    // vim-info reads.
    for (const TSet& set : {TSet{"--drop 2", "raid5"},
                            TSet{"--layout raid6 --members 5 --blocksize 64 --drop 1,4", "raid6"},
                            TSet{"--layout raid0 --members 3", "raid0"}}) {
      const std::string out = *fFolder / (std::string(set.folder) + ".out");
      fFailure = quarvel::testing::Make_Raid_Set(raid.string(), fImage, *fFolder / set.folder,
                                                 set.args, out, err);
      if (!fFailure.empty()) return;
      // The script's output file holds the virtual image path. Trailing newlines are stripped
      // before that path is passed as an argument.
      std::string vim = Slurp(out);
      while (!vim.empty() && vim.back() == '\n') vim.pop_back();
      fVims.push_back(vim);
    }
  }
  // Frees the suite's folder and drops the stored paths, so nothing outlives the suite.
  static void TearDownTestSuite() {
    delete fFolder;
    fFolder = nullptr;
    fVims.clear();
  }
  void SetUp() override {
    if (!fSkip.empty()) GTEST_SKIP() << fSkip;
    ASSERT_TRUE(fFailure.empty()) << fFailure;
  }

  static inline std::string fSkip;
  static inline std::string fFailure;
  static inline quarvel::testing::TTempFolder* fFolder = nullptr;
  static inline std::string fImage;
  static inline std::vector<std::string> fVims;
};

TEST_F(CliVirtualImage, DroppedMembersShowTheSamePartitionsVolumesAndMap) {
  const std::string commands[] = {"partitions --json", "volumes --json", "partitions", "volumes",
                                  "cells --from 2040 --count 200"};
  for (const std::string& command : commands) {
    // The quoted image path goes between the command name and its options, so each command is
    // split at its first space. A command with no space gets empty options.
    const auto space = command.find(' ');
    const std::string name = command.substr(0, space);
    const std::string options = space == std::string::npos ? "" : command.substr(space);
    const auto original = Run_Cli(name + " '" + fImage + "'" + options);
    ASSERT_EQ(original.status, 0) << original.err;
    for (const std::string& vim : fVims) {
      const auto rebuilt = Run_Cli(name + " '" + vim + "'" + options);
      EXPECT_EQ(rebuilt.status, 0) << vim << ": " << rebuilt.err;
      // Each rebuilt image must print exactly what the disk itself prints.
      EXPECT_EQ(rebuilt.out, original.out) << command << " on " << vim;
    }
  }
  const std::string original_png = *fFolder / "original.png";
  ASSERT_EQ(
      Run_Cli("map '" + fImage + "' --view 2 --width 320 --height 200 -o '" + original_png + "'")
          .status,
      0);
  for (size_t i = 0; i < fVims.size(); ++i) {
    const std::string png = *fFolder / ("vim" + std::to_string(i) + ".png");
    const auto run =
        Run_Cli("map '" + fVims[i] + "' --view 2 --width 320 --height 200 -o '" + png + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The rendered maps are compared as whole files.
    EXPECT_TRUE(Slurp(png) == Slurp(original_png)) << fVims[i];
  }
}

TEST_F(CliVirtualImage, VimInfoPrintsTheScheduleWithoutReadingSectors) {
  const auto run = Run_Cli("vim-info '" + fVims[0] + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // The schedule covers 0-196,607, which is the demo disk's 96 MiB as 196,608 sectors of 512
  // bytes.
  EXPECT_THAT(run.out, ::testing::StartsWith("Item 0: 0-196,607 read from LOOP(128,128,("));
  EXPECT_THAT(run.out, ::testing::HasSubstr("(NULL:0--1)"));
  EXPECT_THAT(run.out, ::testing::HasSubstr(
                           ",(4,1,1X3X4),(3,4,1),(1X3X4,3,4))0-196,607 (196,608 sectors)\n"));
  // A path that does not exist exits with status 1 and an error message, not with a usage error.
  const auto missing = Run_Cli("vim-info '" + *fFolder / "none.vim" + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, ::testing::HasSubstr("could not be opened as a virtual image"));
}

TEST_F(CliVirtualImage, OverlapWarningsArePrinted) {
  // The sector element places the next drive at 50. The NULL drive's ten sectors then land on
  // 50-59, inside the first item's 0-99, and this triggers the overlap warning.
  const std::string vim = *fFolder / "overlap.vim";
  const std::string doc = "<virtualimage><drive>" + fImage + ":0-99</drive><sector>50</sector>" +
                          "<drive>NULL(7):0-9</drive></virtualimage>";
  quarvel::testing::Write_File(vim, std::vector<uint8_t>(doc.begin(), doc.end()));
  const auto run = Run_Cli("vim-info '" + vim + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Item 0: 0-99 read from " + fImage +
                         ":0-99 (100 sectors)\nItem 1: 50-59 read from NULL:0-9 (10 sectors)\n"
                         "Overlapping ranges: 0-99 and 50-59, first occurrence will be used "
                         "(XR#677)\n");
}

}  // namespace
