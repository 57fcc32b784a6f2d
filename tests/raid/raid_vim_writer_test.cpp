// The documents the RAID writer produces open with the virtual image drive and rebuild the
// original volume byte for byte, for every layout, with members given in any order and with
// the members each level can do without missing.
#include "raid/raid_vim_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "drive/memory_drive.h"
#include "fixtures/raid_set.h"
#include "fixtures/test_files.h"
#include "image/scheduled_drive.h"

namespace quarvel {
namespace {

using testing::TRaidLayout;

// The fixture layout that builds the members and the level and rotation the candidate states are
// kept side by side; the test expects them to describe the same array.
struct TWriterCase {
  TRaidLayout Layout;
  TRaidLevel Level;
  TParityRotation Rotation;
  int Disks;
  int Block;
  std::set<int> Dropped;
  int64_t Start;  // sectors of other data in front of every member
};

// Each case drops no more members than its level can rebuild without: one for RAID 1 and RAID 5,
// up to two for RAID 6. The starts vary from 0 to 64 sectors.
const TWriterCase kCases[] = {
    {TRaidLayout::Raid0, TRaidLevel::Raid0, TParityRotation::None, 3, 16, {}, 0},
    {TRaidLayout::Raid1, TRaidLevel::Raid1, TParityRotation::None, 2, 8, {0}, 0},
    {TRaidLayout::Raid5LeftSymmetric,
     TRaidLevel::Raid5,
     TParityRotation::LeftSymmetric,
     4,
     8,
     {},
     64},
    {TRaidLayout::Raid5LeftSymmetric,
     TRaidLevel::Raid5,
     TParityRotation::LeftSymmetric,
     4,
     8,
     {2},
     0},
    {TRaidLayout::Raid5RightSymmetric,
     TRaidLevel::Raid5,
     TParityRotation::RightSymmetric,
     5,
     16,
     {0},
     0},
    {TRaidLayout::Raid5LeftAsymmetric,
     TRaidLevel::Raid5,
     TParityRotation::LeftAsymmetric,
     3,
     32,
     {1},
     8},
    {TRaidLayout::Raid5RightAsymmetric,
     TRaidLevel::Raid5,
     TParityRotation::RightAsymmetric,
     6,
     8,
     {5},
     0},
    {TRaidLayout::Raid6, TRaidLevel::Raid6, TParityRotation::None, 5, 8, {0, 3}, 0},
    {TRaidLayout::Raid6, TRaidLevel::Raid6, TParityRotation::None, 6, 16, {2}, 16},
    {TRaidLayout::Raid6, TRaidLevel::Raid6, TParityRotation::None, 4, 8, {1, 2}, 0},
};

class RaidVimWriter : public ::testing::TestWithParam<TWriterCase> {};

TEST_P(RaidVimWriter, DocumentRebuildsTheOriginalByteForByte) {
  const TWriterCase& c = GetParam();
  // The original is 307 sectors, which no block size in the table divides, so the volume ends
  // inside a block.
  const std::vector<uint8_t> original = testing::Pattern(300 * 512 + 512 * 7, 20261213);
  auto members = testing::Build_Raid_Members(original, c.Layout, c.Disks, c.Block);
  // Given members in reverse disk order, so the document must place each at its disk.
  std::vector<std::unique_ptr<TMemoryDrive>> drives;
  std::vector<std::string> names;
  TRaidCandidate candidate;
  candidate.Level = c.Level;
  candidate.Rotation = c.Rotation;
  candidate.BlockSectors = c.Block;
  candidate.StartSector = c.Start;
  candidate.Disks.assign(static_cast<size_t>(c.Disks), -1);
  // Walking from the highest disk down puts disk 0 last: with four disks and disk 2 dropped, Disks
  // becomes {2, 1, -1, 0}.
  for (int d = c.Disks - 1; d >= 0; --d) {
    if (c.Dropped.count(d)) continue;
    // The front area is filled with 0xA5, so a start sector read wrongly would show up in the
    // comparison.
    std::vector<uint8_t> bytes(static_cast<size_t>(c.Start) * 512, 0xA5);
    bytes.insert(bytes.end(), members[static_cast<size_t>(d)].begin(),
                 members[static_cast<size_t>(d)].end());
    candidate.Disks[static_cast<size_t>(d)] = static_cast<int>(drives.size());
    // A name with a colon and XML characters must survive the document.
    names.push_back("disk:" + std::to_string(d) + "&<x>");
    drives.push_back(std::make_unique<TMemoryDrive>(std::move(bytes), names.back()));
  }
  // Names are matched exactly, so any change to them while escaping or unescaping would leave a
  // member unresolved.
  const TMemberResolver resolver = [&](const std::string& name) -> TLowLevelDrive* {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return drives[i].get();
    return nullptr;
  };
  const int64_t sectors = static_cast<int64_t>(original.size() / 512);
  const std::string text = Raid_Vim_Text(candidate, names, sectors);
  auto vim = TScheduledDrive::Create_From_String("rebuilt.vim", text, {}, resolver);
  ASSERT_TRUE(vim && vim->Is_Open()) << text;
  // The sector count given to the writer must come back as the drive's size.
  ASSERT_EQ(vim->Total_Sectors(), sectors) << text;
  std::vector<uint8_t> rebuilt(original.size());
  uint16_t code = 0;
  // All 307 sectors are read in one call; code receives the error code if the read fails.
  ASSERT_TRUE(vim->Read(0, static_cast<int32_t>(sectors), rebuilt.data(), code)) << text;
  EXPECT_TRUE(rebuilt == original) << text;
}

// Runs the test once for each entry of kCases.
INSTANTIATE_TEST_SUITE_P(Layouts, RaidVimWriter, ::testing::ValuesIn(kCases));

TEST(RaidVimWriterText, UnlimitedVolumeKeepsWholeCyclesAndRefusesBadCandidates) {
  TRaidCandidate c;
  c.Level = TRaidLevel::Raid5;
  c.Rotation = TParityRotation::LeftAsymmetric;
  c.BlockSectors = 128;
  c.Disks = {1, -1, 0};
  // No volume size is given. The drive list follows disk order: disk 0 is given member 1 (m2.img),
  // disk 1 is missing and written as NULL, and disk 2 is given member 0.
  const std::string text = Raid_Vim_Text(c, {"/a/m1.img", "/a/m2.img"});
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<virtualimage>\n  <loop>\n"
            "    <drive>/a/m2.img:</drive>\n    <drive>NULL:</drive>\n"
            "    <drive>/a/m1.img:</drive>\n    <cycle blocksize=\"128\">\n"
            "      <stripe>1,1X3</stripe>\n      <stripe>1,3</stripe>\n"
            "      <stripe>1X3,3</stripe>\n    </cycle>\n  </loop>\n</virtualimage>\n");
  // Refused: a position with no name behind it, a set with every member missing, and RAID 5 over
  // two disks.
  c.Disks = {2, 0, 1};
  EXPECT_THROW(Raid_Vim_Text(c, {"a", "b"}), std::exception);
  c.Disks = {-1, -1, -1};
  EXPECT_THROW(Raid_Vim_Text(c, {}), std::exception);
  c.Disks = {0, 1};
  EXPECT_THROW(Raid_Vim_Text(c, {"a", "b"}), std::exception);
}

}  // namespace
}  // namespace quarvel
