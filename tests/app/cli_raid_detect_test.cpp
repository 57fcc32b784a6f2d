// quarvel-cli raid-detect on the shuffled member images of a RAID 5 with one member missing,
// made from the demo disk by scripts/make-raid-fixtures: the right geometry comes first, its
// document shows the disk's partitions and volumes, and no member is ever written to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/demo_image.h"
#include "fixtures/source_scripts.h"
#include "fixtures/test_files.h"

namespace {

using quarvel::testing::Run_Cli;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the demo disk and a RAID set from it once for the whole suite; the static fields carry
// the skip reason, the failure text and the paths to every test.
class CliRaidDetect : public ::testing::Test {
 protected:
  // A missing script or missing tools become a skip, while a failed build is kept in fFailure and
  // reported by SetUp. The set is a four-member right-asymmetric RAID 5 with 64-sector blocks and
  // member 2 dropped.
  static void SetUpTestSuite() {
    const auto raid = quarvel::testing::Find_Source_Script("make-raid-fixtures");
    if (raid.empty()) {
      fSkip = "scripts not found from QUARVEL_CLI";
      return;
    }
    // Allocated on the heap so the folder lives from suite setup to TearDownTestSuite, across all
    // the tests.
    fFolder = new quarvel::testing::TTempFolder();
    fImage = *fFolder / "demo.img";
    const std::string err = *fFolder / "make.err";
    const auto demo = quarvel::testing::Make_Demo_Image(fImage, err);
    fSkip = demo.Skip;
    fFailure = demo.Failure;
    // Stops here so that no RAID set is made from a demo image that was never built.
    if (!fSkip.empty() || !fFailure.empty()) return;
    fSet = *fFolder / "set";
    fFailure = quarvel::testing::Make_Raid_Set(
        raid.string(), fImage, fSet,
        "--layout raid5-right-asymmetric --members 4 --blocksize 64 --drop 2", "/dev/null", err);
  }
  static void TearDownTestSuite() {
    delete fFolder;
    fFolder = nullptr;
  }
  // Every test skips or fails on the suite's recorded outcome before using any of the static
  // paths.
  void SetUp() override {
    if (!fSkip.empty()) GTEST_SKIP() << fSkip;
    ASSERT_TRUE(fFailure.empty()) << fFailure;
  }
  // The members in the order a user might pick them.
  static std::string Members() {
    // The order 4, 1, 3 makes argument positions differ from disk numbers, so the detector must
    // find the order itself; member2.img is absent because it was dropped.
    return "'" + fSet + "/member4.img' '" + fSet + "/member1.img' '" + fSet + "/member3.img'";
  }

  static inline std::string fSkip;
  static inline std::string fFailure;
  static inline quarvel::testing::TTempFolder* fFolder = nullptr;
  static inline std::string fImage;
  static inline std::string fSet;
};

TEST_F(CliRaidDetect, ShuffledMembersOfADegradedSetGiveTheTrueGeometryAndItsVolumes) {
  const std::string vim = *fFolder / "found.vim";
  const auto run = Run_Cli("raid-detect " + Members() + " --members 4 --json -o '" + vim + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_TRUE(doc["consistent"].get<bool>());
  EXPECT_GT(doc["sampled_sectors"].get<int64_t>(), 0);
  const auto& best = doc["candidates"][0];
  EXPECT_EQ(best["level"], 5);
  // 64 sectors of 512 bytes is 32768 bytes, the "32 KiB blocks" of the text output below.
  EXPECT_EQ(best["block_bytes"], 64 * 512);
  EXPECT_EQ(best["rotation"], "right-asymmetric");
  // Disk 1 is member1.img (given second), disk 2 missing, disk 3 member3.img, disk 4 member4.img.
  EXPECT_EQ(best["members"].dump(), "[2,null,3,1]");
  EXPECT_GE(best["confidence"].get<double>(), 0.5);
  EXPECT_THAT(best["evidence"].dump(), ::testing::HasSubstr("confirmed: partition at sector 2048"));
  // The rebuilt virtual image must give byte-for-byte the same partitions and volumes JSON as the
  // demo disk it came from.
  for (const char* command : {"partitions --json", "volumes --json"}) {
    const std::string name = std::string(command).substr(0, std::string(command).find(' '));
    const auto original = Run_Cli(name + " '" + fImage + "' --json");
    const auto rebuilt = Run_Cli(name + " '" + vim + "' --json");
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    EXPECT_EQ(rebuilt.out, original.out) << command;
  }
  const auto text = Run_Cli("raid-detect " + Members() + " --members 4");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, ::testing::StartsWith("sample: "));
  EXPECT_THAT(text.out, ::testing::HasSubstr(
                            "\n1. RAID 5, 32 KiB blocks, members 2,missing,3,1, right-asymmetric"));
}

TEST_F(CliRaidDetect, NeverWritesOverAMemberAndChecksItsArguments) {
  const std::string member = fSet + "/member1.img";
  const std::string before = Slurp(member);
  // Pointing -o at a member must be refused with status 1 and leave the member's bytes unchanged.
  const auto onto = Run_Cli("raid-detect " + Members() + " --members 4 -o '" + member + "'");
  EXPECT_EQ(onto.status, 1);
  EXPECT_THAT(onto.err, ::testing::HasSubstr("Cannot create file"));
  EXPECT_TRUE(Slurp(member) == before);
  const auto device = Run_Cli("raid-detect " + Members() + " --members 4 -o /dev/null");
  EXPECT_EQ(device.status, 1);
  // Status 2 marks argument errors: no members at all, an unknown level, and fewer members than
  // images given.
  EXPECT_EQ(Run_Cli("raid-detect").status, 2);
  EXPECT_EQ(Run_Cli("raid-detect " + Members() + " --level 7").status, 2);
  EXPECT_EQ(Run_Cli("raid-detect " + Members() + " --members 2").status, 2);
  // Six members from three images leaves three missing, more than the single parity of RAID 5 can
  // rebuild, so this is refused with status 1.
  const auto too_many = Run_Cli("raid-detect " + Members() + " --members 6 --level 5");
  EXPECT_EQ(too_many.status, 1);
  EXPECT_THAT(too_many.err, ::testing::HasSubstr("missing members cannot be rebuilt"));
}

}  // namespace
