// The external explorers' start: which explorer and window a sector asks for, the command line
// as separate arguments, and the two messages.
#include "ui/fathomer_launch.h"

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "foundation/program_options.h"
#include "fs/boot_sector_builder.h"
#include "fs/volume_descs.h"

namespace quarvel::test {
namespace {

using testing::Fat16_Boot;
using testing::Fat32_Boot;
using testing::NtfsBoot;

// These paths are only compared as text; planning a launch needs no file at them.
constexpr const char* kFat = "/opt/explorers/fathomer";
constexpr const char* kNt = "/opt/explorers/ntfathomer";
// An image drive's text: its path and a colon, spaces, quotes and all.
constexpr const char* kDrive = "/img/it's a \"disk\"; rm -rf x.img:";

// FAT16 from 63 (32,768 sectors), NTFS from 40,000 (24,575), FAT32 from 70,000 (500,000).
std::unique_ptr<TVolumeDescs> Three_Volumes() {
  auto descs = std::make_unique<TVolumeDescs>();
  descs->Add(std::make_unique<TVolumeDesc>(nullptr, 63, Fat16_Boot().Bytes().data()));
  descs->Add(std::make_unique<TVolumeDesc>(nullptr, 40000, NtfsBoot{}.Bytes().data()));
  descs->Add(std::make_unique<TVolumeDesc>(nullptr, 70000, Fat32_Boot().Bytes().data()));
  return descs;
}

// Both explorers are named, so in the cases that use these options only the volume decides which
// program is chosen.
TProgramOptions Both_Explorers() {
  TProgramOptions options;
  options.FathomerFATPath = kFat;
  options.FathomerNTPath = kNt;
  return options;
}

TEST(FathomerLaunch, TheVolumeChoosesTheExplorerAndTheValueTextItsWindow) {
  const auto volumes = Three_Volumes();
  // The drive text, quotes, semicolon and all, travels as the single argument "/D" + kDrive.
  const std::string d = std::string("/D") + kDrive;
  // Each volume's description is one whole "/V" argument, compared as text.
  const std::string fat16 =
      "/Vname=BOOT16,fs=16,s0=63,c0=152,cs=4,f1=64,f2=96,fs=32,rc=0,rs=128,re=512,dr=160";
  const std::string ntfs = "/Vname=NTFS,fs=7,s0=40000,c0=40000,cs=8,m1=4,m2=1535,ms=1024,is=4096";
  const std::string fat32 =
      "/Vname=BOOT32,fs=32,s0=70000,c0=71016,cs=8,f1=70032,f2=70532,fs=500,rc=2,rs=71032,re=0,"
      "dr=71032";
  using K = TExplorerKind;
  struct Case {
    const TVolumeDescs* Volumes;
    int64_t Sector;
    int View;
    const char* Value;
    K Explorer;
    std::vector<std::string> Arguments;
  };
  // In view 2, "dir start" and "dir continuing" on FAT ask for window 3 and "MFT entry" on NTFS
  // for window 11; every other case asks for window 1. Sector 569999 is 70000 + 500000 - 1, the
  // last sector of the FAT32 volume. Sector 62 lies before the first volume, and 32831 is 63 +
  // 32768, the first sector after the FAT16 volume and before NTFS starts at 40000.
  const Case cases[] = {
      {volumes.get(), 1000, 2, "dir start", K::FAT, {d, fat16, "/s1000", "/w3"}},
      {volumes.get(), 1000, 2, "dir continuing", K::FAT, {d, fat16, "/s1000", "/w3"}},
      {volumes.get(), 1000, 2, "file start", K::FAT, {d, fat16, "/s1000", "/w1"}},
      {volumes.get(), 1000, 2, "MFT entry", K::FAT, {d, fat16, "/s1000", "/w1"}},
      {volumes.get(), 1000, 3, "dir start", K::FAT, {d, fat16, "/s1000", "/w1"}},  // not view 2
      {volumes.get(), 40010, 2, "MFT entry", K::NTFS, {d, ntfs, "/s40010", "/w11"}},
      {volumes.get(), 40010, 2, "dir start", K::NTFS, {d, ntfs, "/s40010", "/w1"}},
      {volumes.get(), 570000 - 1, 0, " 0.50", K::FAT, {d, fat32, "/s569999", "/w1"}},
      // Outside every volume nothing is started.
      {volumes.get(), 62, 2, "dir start", K::None, {}},
      {volumes.get(), 32831, 0, "", K::None, {}},
      {volumes.get(), -1, 0, "", K::None, {}},
      // Before the drive's volumes are known the NTFS explorer goes without a volume.
      {nullptr, 5, 2, "MFT entry", K::NTFS, {d, "/s5", "/w11"}},
      {nullptr, 5, 2, "dir start", K::NTFS, {d, "/s5", "/w1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Sector) + " view " + std::to_string(c.View) + " " + c.Value);
    const TFathomerLaunch launch =
        Plan_Fathomer_Launch(Both_Explorers(), c.Volumes, kDrive, c.Sector, c.View, c.Value);
    EXPECT_EQ(c.Explorer, launch.Explorer);
    // The program follows the explorer kind, and it is empty when the kind is None.
    EXPECT_EQ(c.Explorer == K::FAT ? kFat : c.Explorer == K::NTFS ? kNt : "", launch.Program);
    EXPECT_EQ(c.Arguments, launch.Arguments);
    if (!c.Arguments.empty()) {
      // Whenever arguments are planned, the last one carries the chosen window number.
      EXPECT_EQ(c.Arguments.back(), "/w" + std::to_string(launch.Window));
    }
  }
}

TEST(FathomerLaunch, AMissingPathAsksBeforeTheVolumeIsLookedAt) {
  // A FAT16 volume at 2^32: its root directory is beyond the explorer's 32-bit numbers.
  TVolumeDescs far;
  far.Add(std::make_unique<TVolumeDesc>(nullptr, int64_t{1} << 32, Fat16_Boot().Bytes().data()));
  const int64_t sector = (int64_t{1} << 32) + 10;
  TProgramOptions options = Both_Explorers();
  // With the path set, the volume is looked at, and its numbers out of range make planning throw
  // ERangeError.
  EXPECT_THROW(Plan_Fathomer_Launch(options, &far, kDrive, sector, 0, ""), ERangeError);
  options.FathomerFATPath.clear();
  // With no path for the FAT explorer, the same plan returns without throwing, so the path is
  // checked before the volume.
  const TFathomerLaunch launch = Plan_Fathomer_Launch(options, &far, kDrive, sector, 0, "");
  EXPECT_EQ(TExplorerKind::FAT, launch.Explorer);
  EXPECT_EQ("", launch.Program);
  EXPECT_TRUE(launch.Arguments.empty());
}

TEST(FathomerLaunch, TheTwoMessages) {
  testing::TScriptedInteraction ui;
  testing::TTempFolder folder;

  // A default plan has no explorer: nothing runs, and no message is shown.
  EXPECT_FALSE(Run_Fathomer_Launch(TFathomerLaunch{}));
  EXPECT_TRUE(ui.Messages.empty()) << "no volume: nothing to say";

  ui.Answer(mrCancel);
  // A known explorer with no program gives the information box with Cancel and Help, and the
  // launch returns false.
  EXPECT_FALSE(Run_Fathomer_Launch({TExplorerKind::NTFS, "", {}, 1}));
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Please specify the location of Velden's Fathomer in the Options menu.",
            ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtInformation, ui.Messages[0].Kind);
  EXPECT_EQ(mbCancel | mbHelp, ui.Messages[0].Buttons);

  const std::string missing = folder / "no such explorer";
  ui.Answer(mrCancel);
  // A program that cannot be started gives an error box that quotes the system's reason and the
  // path, with help context 220.
  EXPECT_FALSE(Run_Fathomer_Launch({TExplorerKind::FAT, missing, {"/DX:", "/s1", "/w1"}, 1}));
  ASSERT_EQ(2u, ui.Messages.size());
  const TMessageRequest& failed = ui.Messages[1];
  // The reason is the system's own text.
  EXPECT_TRUE(failed.Msg.starts_with("Error: '")) << failed.Msg;
  EXPECT_NE(std::string::npos, failed.Msg.find("No such file or directory")) << failed.Msg;
  EXPECT_TRUE(failed.Msg.ends_with("' while trying to open '" + missing + "'")) << failed.Msg;
  EXPECT_EQ(TMsgDlgType::mtError, failed.Kind);
  EXPECT_EQ(mbCancel | mbHelp, failed.Buttons);
  EXPECT_EQ(220, failed.HelpContext);
}

}  // namespace
}  // namespace quarvel::test
