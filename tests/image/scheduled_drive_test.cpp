/*
 * Tests TScheduledDrive, a read-only virtual drive assembled from an XML virtualimage document.
 * The document's items place member ranges, fillers and striped loops at virtual sectors. Members
 * are in-memory drives found by name through a TMembers resolver, except in the last suite, where
 * paths in .vim files are opened through the drive list. Reads are compared sector by sector with
 * Numbered_Sectors data. The tests cover RAID layouts rebuilt with members dropped,
 * allocation-free rebuilding, overlaps, gaps, fillers, stripe expressions, info texts, and the
 * errors for empty, unknown, self-including and hostile documents. TScriptedInteraction records
 * messages and dialogs, and its queued answers settle each question.
 */
#include "image/scheduled_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "drive/drive_list.h"
#include "fixtures/allocation_counter.h"
#include "fixtures/memory_drive.h"
#include "fixtures/raid_set.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "foundation/random.h"
#include "image/reed_solomon.h"

namespace quarvel {
namespace {

using ::testing::HasSubstr;
using testing::Numbered_Sectors;
using testing::TRaidLayout;
using testing::TScriptedInteraction;
using testing::TTempFolder;

constexpr size_t kSec = 512;

// Members as in-memory drives, found by name.
class TMembers {
 public:
  // Adding under an existing name replaces and destroys the earlier drive; the returned pointer
  // stays owned by the map.
  TLowLevelDrive* Add(const std::string& name, std::vector<uint8_t> bytes) {
    auto drive = std::make_unique<TMemoryDrive>(std::move(bytes), name);
    fDrives[name] = std::move(drive);
    return fDrives[name].get();
  }
  // The resolver captures this, so TMembers must outlive every drive opened with it. An unknown
  // name gives nullptr, which the drive reports as an unknown drive.
  TMemberResolver Resolver() {
    return [this](const std::string& name) -> TLowLevelDrive* {
      const auto it = fDrives.find(name);
      return it == fDrives.end() ? nullptr : it->second.get();
    };
  }
  // at() throws for a name that was never added.
  TMemoryDrive* Get(const std::string& name) { return fDrives.at(name).get(); }

 private:
  std::map<std::string, std::unique_ptr<TMemoryDrive>> fDrives;
};

std::vector<uint8_t> Read_All(TLowLevelDrive& drive, int32_t chunk) {
  const int64_t total = drive.Total_Sectors();
  std::vector<uint8_t> bytes(static_cast<size_t>(total) * kSec);
  // Reads go in runs of chunk sectors, with the last run cut to what remains: 87 sectors in chunks
  // of 5 end with a run of 2.
  for (int64_t s = 0; s < total; s += chunk) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(chunk, total - s));
    uint16_t code = 0;
    EXPECT_TRUE(drive.Read(s, n, bytes.data() + s * kSec, code)) << "sector " << s;
  }
  return bytes;
}

// Hostile cases build their malformed documents without this wrapper.
std::string Vim(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<virtualimage>" + body + "</virtualimage>";
}

// --- RAID sets rebuilt byte for byte ---

struct TRaidCase {
  TRaidLayout Layout;
  int Members;
  int BlockSize;
};

class RaidRebuild : public ::testing::TestWithParam<TRaidCase> {};

// The list always holds the empty set, meaning all members present. It adds every single member if
// one loss is tolerated, and every pair if two are. RAID1 tolerates Members-1 losses, so 2 mirrors
// give {}, {0} and {1}; a parity count of 2 over 5 members gives 1+5+10 = 16 sets.
std::vector<std::set<int>> Drop_Sets(const TRaidCase& c) {
  std::vector<std::set<int>> sets = {{}};
  const int parity =
      c.Layout == TRaidLayout::Raid1 ? c.Members - 1 : testing::Parity_Count(c.Layout);
  for (int a = 0; a < c.Members && parity >= 1; ++a) sets.push_back({a});
  for (int a = 0; a < c.Members && parity >= 2; ++a)
    for (int b = a + 1; b < c.Members; ++b) sets.push_back({a, b});
  return sets;
}

TEST_P(RaidRebuild, EveryDroppedMemberSetReadsTheOriginalByteForByte) {
  const TRaidCase c = GetParam();
  // Not a whole number of rows: the last row is partly padding, cut off by the loop's range.
  const int64_t sectors = 7 * c.Members * c.BlockSize + 3;
  const std::vector<uint8_t> original = Numbered_Sectors(sectors);
  const auto images = testing::Build_Raid_Members(original, c.Layout, c.Members, c.BlockSize);
  TMembers members;
  std::vector<std::string> names;
  for (int i = 0; i < c.Members; ++i) {
    names.push_back("member" + std::to_string(i + 1));
    members.Add(names.back(), images[static_cast<size_t>(i)]);
  }
  for (const std::set<int>& dropped : Drop_Sets(c)) {
    const std::string doc =
        testing::Raid_Vim_Document(c.Layout, c.BlockSize, names, dropped, sectors);
    SCOPED_TRACE(doc);
    // Each dropped set gets its own document from Raid_Vim_Document over the same member drives.
    auto vim = TScheduledDrive::Create_From_String("set.vim", doc, {}, members.Resolver());
    ASSERT_TRUE(vim->Is_Open());
    ASSERT_EQ(vim->Total_Sectors(), sectors);
    // Whole runs, odd runs that cross blocks and rows, and single sectors.
    for (int32_t chunk : {static_cast<int32_t>(sectors), 5, 1}) {
      const auto got = Read_All(*vim, chunk);
      ASSERT_TRUE(got == original) << testing::Layout_Name(c.Layout) << " chunk " << chunk;
    }
  }
}

// Rebuilding rows reads into scratch space sized when the image opened: once warmed up, reads
// of a set with members missing allocate nothing.
TEST(RaidRebuildReads, AllocateNothingOnceWarmedUp) {
  // Allocations must be counted, or the zero at the end would prove nothing.
  ASSERT_TRUE(testing::Allocations_Are_Counted());
  for (const TRaidLayout layout : {TRaidLayout::Raid5LeftSymmetric, TRaidLayout::Raid6}) {
    const int n = 5;
    const std::vector<uint8_t> original = Numbered_Sectors(40 * n);
    const auto images = testing::Build_Raid_Members(original, layout, n, 8);
    TMembers members;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      names.push_back("m" + std::to_string(i + 1));
      members.Add(names.back(), images[static_cast<size_t>(i)]);
    }
    // RAID6 loses two members and RAID5 one, the most each layout can rebuild.
    const std::set<int> dropped =
        layout == TRaidLayout::Raid6 ? std::set<int>{1, 3} : std::set<int>{2};
    auto vim = TScheduledDrive::Create_From_String(
        "set.vim", testing::Raid_Vim_Document(layout, 8, names, dropped, 40 * n), {},
        members.Resolver());
    std::vector<uint8_t> buf(37 * kSec);
    uint16_t code = 0;
    // One long read, then every sector once through Read_Buffered, fills the member caches and
    // scratch space before counting starts.
    ASSERT_TRUE(vim->Read(0, 37, buf.data(), code));
    for (int64_t s = 0; s < 40 * n; ++s) ASSERT_TRUE(vim->Read_Buffered(s, 1, buf.data(), code));
    // The counted reads start at 1, 38, 75, 112 and 149; a start at 186 would run past the
    // 200-sector end.
    const long before = testing::Allocations();
    // From sector 1, on member caches already filled: a read of sector 0 of a drive (a cache
    // window refilled there too) renews the drive's boot-sector digest text, which allocates.
    for (int64_t s = 1; s + 37 <= 40 * n; s += 37) ASSERT_TRUE(vim->Read(s, 37, buf.data(), code));
    EXPECT_EQ(testing::Allocations() - before, 0) << testing::Layout_Name(layout);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RaidRebuild,
                         ::testing::Values(TRaidCase{TRaidLayout::Raid0, 3, 4},
                                           TRaidCase{TRaidLayout::Raid1, 2, 1},
                                           TRaidCase{TRaidLayout::Raid5LeftAsymmetric, 4, 4},
                                           TRaidCase{TRaidLayout::Raid5RightAsymmetric, 4, 4},
                                           TRaidCase{TRaidLayout::Raid5LeftSymmetric, 4, 4},
                                           TRaidCase{TRaidLayout::Raid5RightSymmetric, 3, 2},
                                           TRaidCase{TRaidLayout::Raid5LeftSymmetric, 5, 128},
                                           TRaidCase{TRaidLayout::Raid6, 5, 4},
                                           TRaidCase{TRaidLayout::Raid6, 4, 1}),
                         [](const ::testing::TestParamInfo<TRaidCase>& info) {
                           // Test names read layout, members, then block size, for example ending
                           // in "_3x4" for 3 members with 4-sector blocks.
                           return std::string(testing::Layout_Name(info.param.Layout)) + "_" +
                                  std::to_string(info.param.Members) + "x" +
                                  std::to_string(info.param.BlockSize);
                         });

// --- the schedule ---

class ScheduledDrive : public ::testing::Test {
 protected:
  // Every document is named test.vim, which the error texts quote.
  std::unique_ptr<TScheduledDrive> Open(const std::string& body) {
    return TScheduledDrive::Create_From_String("test.vim", Vim(body), {}, members.Resolver());
  }
  TMembers members;
  // A fresh ui for each test records messages and answers them in the order the answers were
  // queued.
  TScriptedInteraction ui;
};

TEST_F(ScheduledDrive, DrivesWithoutSectorElementsAreConcatenated) {
  members.Add("a", Numbered_Sectors(10));
  members.Add("b", Numbered_Sectors(30));
  // An item with no sector element follows the previous one. a fills 0-9, and b's sectors 20-29
  // land at 10-19, so virtual sector s≥10 holds b's sector s+10.
  auto vim = Open("<drive>a</drive><drive>b:20-29</drive>");
  ASSERT_EQ(vim->Total_Sectors(), 20);
  const auto got = Read_All(*vim, 20);
  for (int64_t s = 0; s < 20; ++s)
    EXPECT_EQ(testing::Sector_Number(got.data() + s * kSec), s < 10 ? s : s + 10) << s;
  EXPECT_EQ(vim->Schedule.GetSchedule(1)->Info(), "10-19 read from b:20-29 (10 sectors)");
}

TEST_F(ScheduledDrive, SectorJumpingBackOverlapsAndTheEarlierItemServesWithAWarning) {
  members.Add("a", Numbered_Sectors(10));
  members.Add("b", Numbered_Sectors(2000));
  ui.Answer(mrOk);
  // The sector element moves the position back to 5, so b's item would cover 5-14. The overlap 5-9
  // stays with a, and b serves only 10-14 with its sectors 1005-1009: at s=10, s-5+1000 is 1005.
  auto vim = Open("<drive>a</drive><sector>5</sector><drive>b:1000-1009</drive>");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Msg,
            "Overlapping ranges: 0-9 and 5-14, first occurrence will be used (XR#677)");
  EXPECT_EQ(vim->Total_Sectors(), 15);
  const auto got = Read_All(*vim, 15);
  for (int64_t s = 0; s < 15; ++s)
    EXPECT_EQ(testing::Sector_Number(got.data() + s * kSec), s < 10 ? s : s - 5 + 1000) << s;
  // Sector by sector the same: no read slips into the later item.
  EXPECT_TRUE(Read_All(*vim, 1) == got);
}

TEST_F(ScheduledDrive, GapsBetweenItemsReadAsZeros) {
  members.Add("a", Numbered_Sectors(4));
  // The sector element jumps past a's end at 4, leaving 4-7 with no item. a:0-1 then fills 8-9, so
  // sector 9 holds a's sector 1.
  auto vim = Open("<drive>a</drive><sector>8</sector><drive>a:0-1</drive>");
  ASSERT_EQ(vim->Total_Sectors(), 10);
  const auto got = Read_All(*vim, 10);
  for (int64_t s = 4; s < 8; ++s)
    for (size_t i = 0; i < kSec; ++i) ASSERT_EQ(got[s * kSec + i], 0) << s;
  EXPECT_EQ(testing::Sector_Number(got.data() + 9 * kSec), 1);
}

TEST_F(ScheduledDrive, FillersGiveByteValuesReproducibleRandomsAndPatterns) {
  // The filler lengths 100+10+2+1 give 113 sectors; lowercase null and randseed are accepted.
  auto vim = Open(
      "<drive>NULL(7):0-99</drive><drive>null(randseed10):0-9</drive>"
      "<drive>NULL(ABC3):0-1</drive><drive>NULL:0-0</drive>");
  ASSERT_EQ(vim->Total_Sectors(), 113);
  std::vector<uint8_t> buf(100 * kSec);
  uint16_t code = 0;
  ASSERT_TRUE(vim->_Read(0, 100, buf.data(), code));
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 7; }));

  // The first read of a RANDSEED range after opening is the same every time.
  std::vector<uint8_t> first(10 * kSec), again(10 * kSec), later(10 * kSec);
  ASSERT_TRUE(vim->_Read(100, 10, first.data(), code));
  // A second read of the same range continues the generator, so it differs. A reopened document
  // with the same RANDSEED item, in capitals and without the later items, repeats the first read.
  // Bytes stay within 0..10 and reach 10, so the bound is inclusive.
  ASSERT_TRUE(vim->_Read(100, 10, later.data(), code));
  auto reopened = Open("<drive>NULL(7):0-99</drive><drive>NULL(RANDSEED10):0-9</drive>");
  ASSERT_TRUE(reopened->_Read(100, 10, again.data(), code));
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first == later);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint8_t b) { return b <= 10; }));
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 10);

  std::vector<uint8_t> pattern(2 * kSec), pattern_again(2 * kSec);
  ASSERT_TRUE(vim->_Read(110, 2, pattern.data(), code));
  const uint8_t* p = pattern.data() + kSec;  // virtual sector 111
  EXPECT_EQ(testing::Sector_Number(p), 111);
  // The pattern sector carries its text at offset 8. It carries its sector number as 16 hex digits
  // at 32 (111 is 0x6F) and in decimal at 61-63, after a zero byte at 60. The rest is random bytes
  // of at most 3, the number after the text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 8), 3), "ABC");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 32), 16), "000000000000006F");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 61), 3), "111");
  EXPECT_EQ(p[60], 0);
  EXPECT_TRUE(std::all_of(p + 64, p + kSec, [](uint8_t b) { return b <= 3; }));
  EXPECT_TRUE(std::any_of(p + 64, p + kSec, [](uint8_t b) { return b != 0; }));
  // Seeded once per item: reopening gives the same pattern bytes.
  auto third = Open("<sector>110</sector><drive>NULL(ABC3):0-1</drive>");
  ASSERT_TRUE(third->_Read(110, 2, pattern_again.data(), code));
  EXPECT_TRUE(pattern == pattern_again);
}

TEST_F(ScheduledDrive, Raid0StripeInterleavesBlocksOfTheMembers) {
  // d1 holds sectors numbered 0-255; d2 holds sectors numbered 1000-1255, the first 1000 of 1256
  // having been erased.
  members.Add("d1", Numbered_Sectors(256));
  std::vector<uint8_t> second = Numbered_Sectors(1256);
  second.erase(second.begin(), second.begin() + 1000 * kSec);
  members.Add("d2", second);
  // Stripe 1,2 with 64-sector blocks alternates whole blocks. s=70 is block 1, d2's sector 6,
  // numbered 1006; s=130 is block 2, d1's sector 66. The 256-sector members make 512 virtual
  // sectors.
  auto vim = Open(
      "<loop><drive>d1</drive><drive>d2</drive><cycle blocksize=\"64\"><stripe>1,2</stripe>"
      "</cycle></loop>");
  ASSERT_EQ(vim->Total_Sectors(), 512);
  const auto got = Read_All(*vim, 100);
  for (int64_t s = 0; s < 512; ++s) {
    const int64_t block = s / 64;
    const int64_t member_sector = (block / 2) * 64 + s % 64;
    EXPECT_EQ(testing::Sector_Number(got.data() + s * kSec),
              block % 2 ? member_sector + 1000 : member_sector)
        << s;
  }
  // A plain member run goes to the member as one read.
  const int calls = members.Get("d1")->ReadCalls;
  std::vector<uint8_t> buf(64 * kSec);
  uint16_t code = 0;
  ASSERT_TRUE(vim->_Read(128, 64, buf.data(), code));
  EXPECT_EQ(members.Get("d1")->ReadCalls - calls, 1);
}

TEST_F(ScheduledDrive, XorAndReedSolomonTermsOfTheEdgeCases) {
  // Five members D0 D1 D2 P Q of one sector each, bytes varying along the sector.
  std::vector<std::vector<uint8_t>> d(3, std::vector<uint8_t>(kSec));
  for (size_t i = 0; i < kSec; ++i)
    for (size_t k = 0; k < 3; ++k) d[k][i] = static_cast<uint8_t>(i * (k + 3) + 11 * k);
  std::vector<uint8_t> p(kSec), q(kSec);
  for (size_t i = 0; i < kSec; ++i) {
    p[i] = d[0][i] ^ d[1][i] ^ d[2][i];
    q[i] = static_cast<uint8_t>(Build_RS({d[0][i], d[1][i], d[2][i]}));
  }
  members.Add("m1", d[0]);
  members.Add("m2", d[1]);
  members.Add("m3", d[2]);
  members.Add("m4", p);
  members.Add("m5", q);
  struct TCase {
    const char* expr;
    std::vector<uint8_t> expected;
  };
  std::vector<uint8_t> x12(kSec);
  for (size_t i = 0; i < kSec; ++i) x12[i] = d[0][i] ^ d[1][i];
  // X xors members. In an R list the positions are D0, D1, D2, P and Q in order; ! marks the
  // wanted one and ? another missing one. Lowercase r works like R, and blanks around a lone
  // member are ignored. For example, 1R?R!R4R5 loses D1 and D2 and rebuilds D2 from D0, P and Q.
  const TCase cases[] = {{"1X2", x12},        {"1R2R!R4R5", d[2]}, {"1R?R!R4R5", d[2]},
                         {"1r!r?r4r5", d[1]}, {"1R2R3R?R!", q},    {" 3 ", d[2]}};
  for (const auto& c : cases) {
    auto vim = Open(std::string("<loop><drive>m1</drive><drive>m2</drive><drive>m3</drive>"
                                "<drive>m4</drive><drive>m5</drive><cycle><stripe>") +
                    c.expr + "</stripe></cycle></loop>");
    // Every member has one sector, so the loop is one sector long.
    ASSERT_EQ(vim->Total_Sectors(), 1) << c.expr;
    std::vector<uint8_t> got(kSec);
    uint16_t code = 0;
    ASSERT_TRUE(vim->_Read(0, 1, got.data(), code)) << c.expr;
    EXPECT_TRUE(got == c.expected) << c.expr;
  }
}

TEST_F(ScheduledDrive, BlockOffsetReadsTheMemberFurtherOn) {
  members.Add("a", Numbered_Sectors(8));
  members.Add("b", std::vector<uint8_t>(8 * kSec, 0));
  // The block offset (1) reads member 1 one block, here 2 sectors, further on. Xor with the
  // all-zero b leaves those bytes, so over two repeats of one 2-sector row, virtual s holds a's
  // sector s+2.
  auto vim = Open(
      "<loop repeat=\"2\"><drive>a</drive><drive>b</drive><cycle blocksize=\"2\">"
      "<stripe>1(1)X2</stripe></cycle></loop>");
  ASSERT_EQ(vim->Total_Sectors(), 4);
  const auto got = Read_All(*vim, 4);
  for (int64_t s = 0; s < 4; ++s) EXPECT_EQ(testing::Sector_Number(got.data() + s * kSec), s + 2);
}

TEST_F(ScheduledDrive, RepeatComesFromTheShortestPresentMemberNotFromADroppedOne) {
  members.Add("a", Numbered_Sectors(8));
  members.Add("b", Numbered_Sectors(6));
  // NULL: has no length and does not limit the repeat. Stripe 1,2X3 is two blocks, 4 virtual
  // sectors per cycle, so 3 cycles give 12.
  auto vim = Open(
      "<loop><drive>a</drive><drive>NULL:</drive><drive>b</drive>"
      "<cycle blocksize=\"2\"><stripe>1,2X3</stripe></cycle></loop>");
  // b has 6 sectors: three cycles of one two-sector row.
  EXPECT_EQ(vim->Schedule.GetSchedule(0)->SchLoop->LoopRepeat, 3);
  EXPECT_EQ(vim->Total_Sectors(), 12);
}

TEST_F(ScheduledDrive, WritingFailsWithWriteProtected) {
  members.Add("a", Numbered_Sectors(4));
  auto vim = Open("<drive>a</drive>");
  std::vector<uint8_t> buf(kSec, 1);
  uint16_t code = 0;
  // The write is refused before any member is touched: a sees no write call.
  EXPECT_FALSE(vim->_Write(0, 1, buf.data(), code));
  EXPECT_EQ(code, 19);
  EXPECT_EQ(members.Get("a")->WriteCalls, 0);
}

TEST_F(ScheduledDrive, ReadingBeyondTheEndRaisesNonExistingSector) {
  members.Add("a", Numbered_Sectors(4));
  auto vim = Open("<drive>a</drive>");
  std::vector<uint8_t> buf(kSec);
  uint16_t code = 0;
  try {
    // Sector 4 is the first past the end of a 4-sector image, and _Read throws rather than
    // returning false.
    vim->_Read(4, 1, buf.data(), code);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "Trying to read non existing sector 4 on virtual image 'test.vim' (XR#1250)");
  }
}

TEST_F(ScheduledDrive, InfoTextsAndDetailRows) {
  members.Add("a", Numbered_Sectors(4));
  // There are three items. a:1-2 sits at 0-1. The loop runs 3 cycles of row 1,2 (4 sectors) and
  // row 2X1 twice (2 each), 8 per cycle, 24 sectors at 2-25. The filler's 1500 sectors sit at
  // 26-1525. Info texts group thousands with commas.
  auto vim = Open(
      "<drive>a:1-2</drive><loop repeat=\"3\"><drive>a</drive><drive>NULL(X):0-9</drive>"
      "<cycle blocksize=\"2\"><stripe>1,2</stripe><stripe repeat=\"2\">2X1</stripe>"
      "</cycle></loop><drive>NULL(5):0-1499</drive>");
  ASSERT_EQ(vim->Schedule.Count(), 3);
  EXPECT_EQ(vim->Schedule.GetSchedule(0)->Info(), "0-1 read from a:1-2 (2 sectors)");
  EXPECT_EQ(vim->Schedule.GetSchedule(1)->Info(),
            "2-25 read from LOOP(3,2,(a:0-3),(NULL(X):0-9),(1,2),(2X1),(2X1))0-23 (24 sectors)");
  EXPECT_EQ(vim->Schedule.GetSchedule(2)->Info(),
            "26-1,525 read from NULL:0-1,499 (1,500 sectors)");
  EXPECT_EQ(vim->DriveKind(), 3);
  EXPECT_EQ(vim->Info_Drive_Typ(), "Virtual image");
  EXPECT_EQ(vim->Get_No(), 257);
  TDetailTable rows;
  vim->Info_Details_QVX_Table(rows);
  // The details hold a VIM: label, then the item count, then a tabbed block of items whose last
  // row closes the tab.
  const auto at = std::find(rows.begin(), rows.end(), "VIM:");
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(*(at + 1), "3 items");
  EXPECT_EQ(*(at + 2), "<tab>Item 0:");
  EXPECT_EQ(rows.back(), "26-1,525 read from NULL:0-1,499 (1,500 sectors)</tab>");
}

TEST_F(ScheduledDrive, EmptyRangesAreWarnedAboutAndSkipped) {
  members.Add("a", Numbered_Sectors(4));
  ui.Answer(mrOk);
  ui.Answer(mrOk);
  // a:3-2 ends before it starts, and the range 5-4 is empty. Each is warned about, answered by one
  // of the two queued mrOk, and left out; the loop is named by its trailing text L. Only a:0-0
  // remains, one sector.
  auto vim = Open(
      "<drive>a:3-2</drive><loop range=\"5-4\"><drive>a</drive><cycle><stripe>1"
      "</stripe></cycle>L</loop><drive>a:0-0</drive>");
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0].Msg, "No sectors to read. Omitting drive 'a:3-2'. (XR#984)");
  EXPECT_EQ(ui.Messages[1].Msg, "No sectors to read. Omitting loop 'L'. (XR#1052)");
  EXPECT_EQ(vim->Schedule.Count(), 1);
  EXPECT_EQ(vim->Total_Sectors(), 1);
}

TEST_F(ScheduledDrive, UnknownDriveAsksAndAbandonsTheOpening) {
  // Cancel to the unknown-drive question abandons the opening. The drive stays closed with no
  // sectors, and no error dialog follows. The message shows the name without its range.
  ui.Answer(mrCancel);
  auto vim = Open("<drive>nosuchdrive:0-9</drive>");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Title, "Error in virtual image test.vim (XR#947)");
  EXPECT_EQ(ui.Messages[0].Msg, "Drive 'nosuchdrive:' is unknown.");
  EXPECT_TRUE(ui.ErrorDialogs.empty());
  EXPECT_FALSE(vim->Is_Open());
  EXPECT_EQ(vim->Total_Sectors(), 0);
}

// Hostile documents: each is refused with an error naming what is wrong, the drive stays
// closed, nothing crashes, hangs or allocates without bound.
TEST_F(ScheduledDrive, HostileDocumentsAreRefusedWithAClearError) {
  members.Add("a", Numbered_Sectors(4));
  members.Add("b", Numbered_Sectors(4));
  const std::string loop_head = "<loop><drive>a</drive><drive>b</drive>";
  struct TCase {
    std::string doc;
    std::string says;
  };
  // The cases cover malformed XML, a wrong root, bad numbers, overflow, and stripe and
  // Reed-Solomon errors whose texts come through unchanged. 9223372036854775804 plus a's 4 sectors
  // is exactly 2^63. 9223372036854775800 plus a 4-sector loop plus a again reaches the same.
  const TCase cases[] = {
      {"<virtualimage><drive>a</drive>", "XML error in test.vim: "},
      {"<virtualimage><drive>a</drive><virtualimage", "at offset"},
      {"<image><drive>a</drive></image>", "The root element is <image>"},
      {Vim("<sector>12x</sector>"), "<sector>: '12x' is not a sector number"},
      {Vim("<sector>99999999999999999999</sector>"), "is not a sector number"},
      {Vim("<drive>a:1-2-3</drive>"), "'1-2-3' is not a range"},
      {Vim("<drive>NULL(ABCDEFGHIJKLMNOPQRSTUVWXY1):0-9</drive>"), "longer than 24 characters"},
      {Vim("<drive>NULL(256):0-9</drive>"), "a byte value must be below 256"},
      {Vim("<drive>NULL(RANDOMX):0-9</drive>"), "is not a bound of random bytes"},
      {Vim("<sector>9223372036854775804</sector><drive>a</drive>"), "ends beyond 2^63 sectors"},
      {Vim("<sector>9223372036854775800</sector><loop><drive>a</drive><cycle><stripe>1</stripe>"
           "</cycle></loop><drive>a</drive>"),
       "ends beyond 2^63 sectors"},
      {Vim(loop_head + "<cycle><stripe>0,1</stripe></cycle></loop>"),
       "'0': member 0 does not exist"},
      {Vim(loop_head + "<cycle><stripe>1,3</stripe></cycle></loop>"),
       "member 3 does not exist (the loop has 2 members)"},
      {Vim(loop_head + "<cycle><stripe>1,,2</stripe></cycle></loop>"), "empty term"},
      {Vim(loop_head + "<cycle><stripe>1XZ</stripe></cycle></loop>"), "'Z' is not a member number"},
      {Vim(loop_head + "<cycle><stripe>1(y)</stripe></cycle></loop>"), "is not a block offset"},
      {Vim(loop_head + "<cycle><stripe>1(2</stripe></cycle></loop>"), "')' expected"},
      {Vim(loop_head + "<cycle blocksize=\"0\"><stripe>1</stripe></cycle></loop>"),
       "<cycle blocksize=\"0\">: the block size must be 1 to"},
      {Vim(loop_head + "<cycle blocksize=\"-3\"><stripe>1</stripe></cycle></loop>"),
       "the block size must be"},
      {Vim(loop_head + "<cycle blocksize=\"99999999999\"><stripe>1</stripe></cycle></loop>"),
       "the block size must be"},
      {Vim(loop_head + "<cycle blocksize=\"4x\"><stripe>1</stripe></cycle></loop>"),
       "not a 64-bit number"},
      {Vim("<loop repeat=\"9223372036854775807\"><drive>a</drive><drive>b</drive>"
           "<cycle blocksize=\"64\"><stripe>1,2</stripe></cycle></loop>"),
       "makes the loop longer than 2^63 sectors"},
      {Vim("<loop repeat=\"-1\"><drive>a</drive><cycle><stripe>1</stripe></cycle></loop>"),
       "a repeat cannot be negative"},
      {Vim(loop_head + "<cycle><stripe repeat=\"100000000000\">1</stripe></cycle></loop>"),
       "stripe rows in one cycle"},
      {Vim(loop_head + "<cycle><stripe>1R2R!</stripe></cycle></loop>"),
       "Evaluate_Reed_Salomon: only 3 drives, minimum is 4"},
      {Vim(loop_head + "<cycle><stripe>?R?R!R2R1</stripe></cycle></loop>"),
       "number of missing drives is 3 but is must be 1 or 2"},
      {Vim(loop_head + "<cycle><stripe>1R2R1R2</stripe></cycle></loop>"),
       "no drive missing, nothing to calculate"},
      {Vim(loop_head + "<cycle><stripe>1R2R#R!</stripe></cycle></loop>"),
       "'#' is not a member number"},
  };
  for (const auto& c : cases) {
    TScriptedInteraction local;
    // A fresh interaction for each case answers mrIgnore; exactly one error dialog must appear,
    // with the fixed title and the case's text.
    local.Answer(mrIgnore);
    auto vim = TScheduledDrive::Create_From_String("test.vim", c.doc, {}, members.Resolver());
    EXPECT_FALSE(vim->Is_Open()) << c.doc;
    EXPECT_EQ(vim->Total_Sectors(), 0) << c.doc;
    ASSERT_EQ(local.ErrorDialogs.size(), 1u) << c.doc;
    EXPECT_EQ(local.ErrorDialogs[0].Title, "Virtual image error: test.vim (XR#1204)");
    EXPECT_THAT(local.ErrorDialogs[0].Text, HasSubstr(c.says)) << c.doc;
  }
}

// --- members through the drive list ---

class ScheduledDriveFiles : public ::testing::Test {
 protected:
  TTempFolder folder;
};

TEST_F(ScheduledDriveFiles, MemberFileNamesKeepTheirLetterCase) {
  // The member is a path to a raw file of 6 numbered sectors; the range 2-5 gives 4 sectors,
  // starting with its sector 2.
  const std::string image = folder / "Mixed_Case.Img";
  testing::Write_File(image, Numbered_Sectors(6));
  const std::string vim_path = folder / "Set.vim";
  testing::Write_File(vim_path, [&] {
    const std::string doc = Vim("<drive>" + image + ":2-5</drive>");
    return std::vector<uint8_t>(doc.begin(), doc.end());
  }());
  TScheduledDrive vim(vim_path);
  ASSERT_TRUE(vim.Is_Open());
  ASSERT_EQ(vim.Total_Sectors(), 4);
  const auto got = Read_All(vim, 4);
  EXPECT_EQ(testing::Sector_Number(got.data()), 2);
  EXPECT_EQ(testing::Sector_Number(got.data() + 3 * kSec), 5);
}

TEST_F(ScheduledDriveFiles, AVirtualImageIncludingItselfIsRefused) {
  const std::string a = folder / "a.vim";
  const std::string b = folder / "b.vim";
  auto write = [](const std::string& path, const std::string& doc) {
    testing::Write_File(path, std::vector<uint8_t>(doc.begin(), doc.end()));
  };
  // The first document names itself directly.
  write(a, Vim("<drive>" + a + "</drive>"));
  {
    TScriptedInteraction ui;
    ui.Answer(mrIgnore);
    TScheduledDrive vim(a);
    EXPECT_FALSE(vim.Is_Open());
    ASSERT_EQ(ui.ErrorDialogs.size(), 1u);
    EXPECT_THAT(ui.ErrorDialogs[0].Text, HasSubstr("includes itself"));
  }
  // Through another image: the inner one fails while the outer is opening, the drive list asks
  // whether to go on (Cancel), and the outer reports it.
  write(a, Vim("<drive>" + b + "</drive>"));
  write(b, Vim("<drive>" + a + ":0-3</drive>"));
  {
    TScriptedInteraction ui;
    // Answers are used in order: Cancel goes to the drive list's question about the failed inner
    // image, and Ignore to an error dialog.
    ui.Answer(mrCancel);
    ui.Answer(mrIgnore);
    TScheduledDrive vim(a);
    EXPECT_FALSE(vim.Is_Open());
    ASSERT_EQ(ui.ErrorDialogs.size(), 2u);
    EXPECT_THAT(ui.ErrorDialogs[1].Text, HasSubstr("includes itself"));
    EXPECT_EQ(ui.ErrorDialogs[1].Title, "Virtual image error: " + a + " (XR#1204)");
  }
}

}  // namespace
}  // namespace quarvel
