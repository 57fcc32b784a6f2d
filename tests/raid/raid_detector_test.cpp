// RAID geometry detection over arrays built from the demo disk (real FAT12, FAT16, FAT32 and
// NTFS volumes behind an MBR): a table of geometries with members shuffled by a seeded
// generator, members missing, and sets that must not be trusted (a foreign member, all-zero
// and all-random members).
#include "raid/raid_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>

#include "drive/drive_list.h"
#include "drive/memory_drive.h"
#include "drive/part_item.h"
#include "drive/part_list.h"
#include "fixtures/raid_set.h"
#include "fixtures/source_scripts.h"
#include "fixtures/test_files.h"
#include "foundation/lcg_random.h"
#include "fs/retrieve_boot_sectors.h"
#include "image/scheduled_drive.h"
#include "raid/raid_vim_writer.h"

namespace quarvel {
namespace {

using testing::TRaidLayout;

// The first 16 MiB of the demo disk: its partition table, the FAT12 and FAT16 volumes whole and
// the start of the FAT32 one; small enough to keep the table quick.
constexpr size_t kOriginalBytes = size_t{16} << 20;

// One array to build and detect: the fixture layout, how many members it has, its block size, and
// the disk numbers left out when the members are handed over.
struct TGeometry {
  TRaidLayout Layout;
  int Disks;
  int Block;  // sectors
  std::set<int> Dropped;
  // Sectors of a controller's own data in front of the array on every member.
  int64_t Start = 0;
};

// Every layout without its own case, the RAID 5 rotations among them, maps to Raid5, so a new
// layout added to the fixture lands here unless it gets a case.
TRaidLevel Level_Of(TRaidLayout l) {
  switch (l) {
    case TRaidLayout::Raid0:
      return TRaidLevel::Raid0;
    case TRaidLayout::Raid1:
      return TRaidLevel::Raid1;
    case TRaidLayout::Raid6:
      return TRaidLevel::Raid6;
    default:
      return TRaidLevel::Raid5;
  }
}

// Layouts without parity, RAID 0 and RAID 1, fall to None, which is what a correct candidate for
// them must carry.
TParityRotation Rotation_Of(TRaidLayout l) {
  switch (l) {
    case TRaidLayout::Raid5LeftAsymmetric:
      return TParityRotation::LeftAsymmetric;
    case TRaidLayout::Raid5RightAsymmetric:
      return TParityRotation::RightAsymmetric;
    case TRaidLayout::Raid5LeftSymmetric:
      return TParityRotation::LeftSymmetric;
    case TRaidLayout::Raid5RightSymmetric:
      return TParityRotation::RightSymmetric;
    case TRaidLayout::Raid6:
      // P+Q sets rotate P as left-symmetric RAID 5 does, Q following it.
      return TParityRotation::LeftSymmetric;
    default:
      return TParityRotation::None;
  }
}

// Labels every assertion message, so a failing row of the table can be found again, for example
// "... x4 block 128 start 2048 drop 2".
std::string Geometry_Text(const TGeometry& g) {
  std::string text = std::string(testing::Layout_Name(g.Layout)) + " x" + std::to_string(g.Disks) +
                     " block " + std::to_string(g.Block) + " start " + std::to_string(g.Start);
  for (const int d : g.Dropped) text += " drop " + std::to_string(d);
  return text;
}

std::vector<uint8_t> Random_Bytes(size_t count, uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<uint8_t> bytes(count);
  // Keeps the top 8 bits of each 32-bit engine output; the same seed always gives the same bytes.
  for (auto& b : bytes) b = static_cast<uint8_t>(engine() >> 24);
  return bytes;
}

// A built array: the given members (shuffled) and the truth about them.
struct TArray {
  // Owns the member images; the tests may point entries of Members elsewhere while these stay
  // alive.
  std::vector<std::unique_ptr<TMemoryDrive>> Drives;
  // The members in the order they are handed to the detector; a candidate's Disks values are
  // positions in this vector.
  std::vector<TLowLevelDrive*> Members;
  // Indexed by disk number, each entry is that disk's position in Members, or -1 for a dropped
  // disk.
  TRaidCandidate Truth;
};

// The same generator is used afterwards by the next array, so every shuffle depends on all earlier
// draws and on the seed alone.
TArray Build_Array(const std::vector<uint8_t>& original, const TGeometry& g, TLcgRandom& random) {
  auto members = testing::Build_Raid_Members(original, g.Layout, g.Disks, g.Block);
  std::vector<int> given;
  for (int d = 0; d < g.Disks; ++d)
    if (!g.Dropped.count(d)) given.push_back(d);
  // Fisher-Yates with the seeded generator: the order the user hands the members over in.
  for (size_t i = given.size(); i > 1; --i)
    std::swap(given[i - 1], given[static_cast<size_t>(random.Below(static_cast<uint64_t>(i)))]);
  // Truth.Disks is filled from the shuffled order: with four disks, disk 2 dropped and the shuffle
  // giving [3, 0, 1], it becomes {1, 2, -1, 0}.
  TArray a;
  a.Truth.Level = Level_Of(g.Layout);
  a.Truth.Rotation = Rotation_Of(g.Layout);
  a.Truth.BlockSectors = g.Block;
  a.Truth.Disks.assign(static_cast<size_t>(g.Disks), -1);
  a.Truth.StartSector = g.Start;
  for (const int d : given) {
    a.Truth.Disks[static_cast<size_t>(d)] = static_cast<int>(a.Drives.size());
    // The leading controller area is random and seeded by the disk number, so each member's prefix
    // differs and carries nothing the detector could read as array data.
    std::vector<uint8_t> bytes =
        Random_Bytes(static_cast<size_t>(g.Start) * 512, static_cast<uint32_t>(d));
    bytes.insert(bytes.end(), members[static_cast<size_t>(d)].begin(),
                 members[static_cast<size_t>(d)].end());
    a.Drives.push_back(
        std::make_unique<TMemoryDrive>(std::move(bytes), "m" + std::to_string(a.Drives.size())));
    a.Members.push_back(a.Drives.back().get());
  }
  return a;
}

// Level and start sector must always match; for RAID 1 nothing else is compared, so any member
// order, block size or rotation counts as found.
bool Same_Geometry(const TRaidCandidate& found, const TRaidCandidate& truth) {
  if (found.Level != truth.Level || found.StartSector != truth.StartSector) return false;
  if (truth.Level == TRaidLevel::Raid1) return true;
  return found.BlockSectors == truth.BlockSectors && found.Disks == truth.Disks &&
         found.Rotation == truth.Rotation;
}

// Summarises a drive as one line per partition (start, length, type) and one per recognised
// volume, so a rebuilt drive can be compared with the original without comparing every byte.
std::vector<std::string> Partitions_And_Volumes(TLowLevelDrive& drive) {
  std::vector<std::string> lines;
  const TPartList* list = drive.Get_Part_List(true, false);
  // A missing partition list or boot sector list yields no lines rather than a crash.
  for (int i = 0; list && i < list->Count(); ++i) {
    const TPartItem& p = *list->Get_PartItem(i);
    lines.push_back("partition " + std::to_string(p.StartSector) + " " + std::to_string(p.Sectors) +
                    " " + std::to_string(p.PartitionType));
  }
  auto descs = Retrieve_Boot_Sectors(drive, drive.Get_Part_List_BootSectors(), Shared_Drive_List());
  for (int i = 0; descs && i < descs->Count(); ++i)
    lines.push_back("volume " + descs->Get(i).Get_Info2());
  return lines;
}

class RaidDetector : public ::testing::Test {
 protected:
  // Builds the demo image once for the whole suite; a missing tool turns into a skip, and any
  // other script error is kept and reported by each test.
  static void SetUpTestSuite() {
    const auto demo = testing::Find_Source_Script("make-demo-image");
    if (demo.empty()) {
      fSkip = "scripts/make-demo-image not found from QUARVEL_CLI";
      return;
    }
    fFolder = new testing::TTempFolder();
    const std::string image = *fFolder / "demo.img";
    const std::string err = *fFolder / "demo.err";
    // Standard error goes to a file so its text can tell "missing tool" from a real failure.
    if (std::system(("'" + demo.string() + "' '" + image + "' 2>'" + err + "'").c_str()) != 0) {
      std::ifstream in(err);
      const std::string message(std::istreambuf_iterator<char>(in), {});
      if (message.find("missing tool") != std::string::npos)
        fSkip = "demo image tools are not installed: " + message;
      else
        fFailure = "make-demo-image failed: " + message;
      return;
    }
    fOriginal = testing::Read_File(image);
    // The image is cut to 16 MiB here, or padded with zeros if it is shorter.
    fOriginal.resize(kOriginalBytes);
  }
  static void TearDownTestSuite() {
    // Deleting the folder object also removes the image from disk.
    delete fFolder;
    fFolder = nullptr;
    fOriginal.clear();
  }
  void SetUp() override {
    // Skip and failure are decided once in SetUpTestSuite and only replayed here for each test.
    if (!fSkip.empty()) GTEST_SKIP() << fSkip;
    ASSERT_TRUE(fFailure.empty()) << fFailure;
  }

  // The member count is given explicitly because dropped members make the handed-over list shorter
  // than the array.
  static TRaidReport Detect(const TArray& a, int disks, TRaidLevel level = TRaidLevel::Auto) {
    TRaidOptions options;
    options.MemberCount = disks;
    options.Level = level;
    return TRaidDetector(a.Members, options).Detect();
  }

  static inline std::string fSkip;
  static inline std::string fFailure;
  static inline testing::TTempFolder* fFolder = nullptr;
  static inline std::vector<uint8_t> fOriginal;
};

// Every geometry the detection must find: RAID 0 over 2 to 6 members, RAID 5 over 3 to 6 with
// each rotation, one member of a RAID 5 and two of a RAID 6 missing; block sizes 8 KiB to 1 MiB
// drawn by the seeded generator.
std::vector<TGeometry> Geometry_Table(TLcgRandom& random) {
  const auto block = [&] { return 16 << random.Below(8); };  // 16 .. 2048 sectors
  std::vector<TGeometry> table;
  // Braced initialisers evaluate left to right, so block() draws follow the table's order and a
  // fixed seed always gives the same table.
  for (int n = 2; n <= 6; ++n) table.push_back({TRaidLayout::Raid0, n, block(), {}});
  for (const TRaidLayout l : {TRaidLayout::Raid5LeftSymmetric, TRaidLayout::Raid5RightSymmetric,
                              TRaidLayout::Raid5LeftAsymmetric, TRaidLayout::Raid5RightAsymmetric})
    for (int n = 3; n <= 6; ++n) table.push_back({l, n, block(), {}});
  // The dropped disk is drawn from 0 to n - 1.
  for (int n = 3; n <= 6; ++n)
    table.push_back({TRaidLayout::Raid5LeftSymmetric,
                     n,
                     block(),
                     {static_cast<int>(random.Below(static_cast<uint64_t>(n)))}});
  table.push_back({TRaidLayout::Raid5RightAsymmetric, 4, block(), {3}});
  table.push_back({TRaidLayout::Raid6, 5, block(), {}});
  // Two disks are dropped from each RAID 6: {0, 2} for four members, {0, 3} for five, {0, 4} for
  // six.
  for (int n = 4; n <= 6; ++n) table.push_back({TRaidLayout::Raid6, n, block(), {0, n - 2}});
  // The block size does not matter here, because Same_Geometry does not compare it for RAID 1.
  table.push_back({TRaidLayout::Raid1, 2, 128, {}});
  // The smallest and largest sizes the table promises, whatever the draw gave.
  table.push_back({TRaidLayout::Raid5LeftSymmetric, 4, 16, {}});
  table.push_back({TRaidLayout::Raid0, 3, 2048, {}});
  // Arrays that start behind the controller's own data.
  table.push_back({TRaidLayout::Raid5LeftSymmetric, 4, 128, {}, 2048});
  table.push_back({TRaidLayout::Raid0, 3, 64, {}, 64});
  table.push_back({TRaidLayout::Raid5RightAsymmetric, 5, 256, {2}, 1024});
  return table;
}

TEST_F(RaidDetector, FindsEveryGeometryOfTheTableFirst) {
  TLcgRandom random(20261213);
  const auto table = Geometry_Table(random);
  // Counts geometries whose best candidate matches the truth; the table has 36 rows, so 95% means
  // at least 35 correct, since 34 of 36 is only 94.4%.
  int first = 0;
  for (const TGeometry& g : table) {
    const TArray a = Build_Array(fOriginal, g, random);
    const TRaidReport report =
        Detect(a, g.Disks, g.Dropped.size() == 2 ? TRaidLevel::Auto : TRaidLevel::Auto);
    ASSERT_FALSE(report.Candidates.empty()) << Geometry_Text(g);
    const TRaidCandidate& best = report.Candidates[0];
    if (Same_Geometry(best, a.Truth)) {
      ++first;
      EXPECT_GE(best.Confidence, 0.5) << Geometry_Text(g) << ": " << best.Summary();
    } else {
      ADD_FAILURE() << Geometry_Text(g) << ": found " << best.Summary() << ", true "
                    << a.Truth.Summary();
    }
    EXPECT_TRUE(report.Consistent) << Geometry_Text(g);
    EXPECT_GT(report.SampledSectors, 0);
    EXPECT_GT(report.EvidenceSectors, 0);
    std::vector<std::string> lines = best.Evidence;
    std::sort(lines.begin(), lines.end());
    // Sorting first lets adjacent_find spot any line that appears twice.
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end())
        << Geometry_Text(g) << ": an evidence line is listed twice";
    // The document of the best candidate shows the original's partitions and volumes and its
    // bytes.
    std::vector<std::string> names;
    // These names end in a colon; it is stripped for the document and added back when the resolver
    // looks a name up.
    for (const auto& d : a.Drives) names.push_back(d->Info_Drive_Letter_Virtual());
    const TMemberResolver resolver = [&](const std::string& name) -> TLowLevelDrive* {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name + ":") return a.Drives[i].get();
      return nullptr;
    };
    std::vector<std::string> plain;
    for (auto& n : names) plain.push_back(n.substr(0, n.size() - 1));
    auto vim = TScheduledDrive::Create_From_String(
        "found.vim", Raid_Vim_Text(best, plain, static_cast<int64_t>(kOriginalBytes / 512)), {},
        resolver);
    ASSERT_TRUE(vim && vim->Is_Open());
    TMemoryDrive original(fOriginal, "original");
    EXPECT_EQ(Partitions_And_Volumes(*vim), Partitions_And_Volumes(original)) << Geometry_Text(g);
  }
  const double share = 100.0 * first / static_cast<double>(table.size());
  std::printf("first candidate correct in %d of %zu geometries (%.1f%%)\n", first, table.size(),
              share);
  EXPECT_GE(share, 95.0);
}

TEST_F(RaidDetector, ForeignMemberMakesTheSetInconsistent) {
  TLcgRandom random(7);
  // Both arrays take shuffles from one generator, so their member orders are fixed by the seed 7.
  TArray a = Build_Array(fOriginal, {TRaidLayout::Raid5LeftSymmetric, 4, 128, {}}, random);
  // A member of another array over the same disk: same kind of content, different geometry.
  TArray other = Build_Array(fOriginal, {TRaidLayout::Raid5RightAsymmetric, 4, 256, {}}, random);
  // Position 1 now holds a member of the other array; the notes name it as member 2 because they
  // count from one.
  a.Members[1] = other.Members[2];
  const TRaidReport report = Detect(a, 4);
  EXPECT_FALSE(report.Consistent);
  bool named = false;
  for (const auto& note : report.Notes)
    named = named || note.find("inconsistent: member 2 does not belong") != std::string::npos;
  EXPECT_TRUE(named);
  // Nothing that uses the foreign member is trusted; what the others form is the true set with
  // that member missing.
  for (const TRaidCandidate& c : report.Candidates)
    if (std::count(c.Disks.begin(), c.Disks.end(), 1) > 0) {
      EXPECT_LE(c.Confidence, 0.1) << c.Summary();
    }
  TRaidCandidate truth = a.Truth;
  // The true answer is the original geometry with the disk that sat at position 1 marked missing.
  std::replace(truth.Disks.begin(), truth.Disks.end(), 1, -1);
  ASSERT_FALSE(report.Candidates.empty());
  EXPECT_TRUE(Same_Geometry(report.Candidates[0], truth)) << report.Candidates[0].Summary();
}

TEST_F(RaidDetector, ZeroAndRandomMembersGiveNoConfidence) {
  // Each member holds 4 MiB: four members of zeros in the first case, three of seeded random bytes
  // in the second.
  const size_t bytes = size_t{4} << 20;
  struct TCase {
    const char* Name;
    int Members;
    bool Random;
  };
  for (const TCase c : {TCase{"zeros", 4, false}, TCase{"random", 3, true}}) {
    std::vector<std::unique_ptr<TMemoryDrive>> drives;
    std::vector<TLowLevelDrive*> members;
    for (int i = 0; i < c.Members; ++i) {
      drives.push_back(std::make_unique<TMemoryDrive>(
          c.Random ? Random_Bytes(bytes, 1000 + static_cast<uint32_t>(i))
                   : std::vector<uint8_t>(bytes)));
      members.push_back(drives.back().get());
    }
    // No member count or level is set, so the detector has to decide both on its own.
    const TRaidReport report = TRaidDetector(members, {}).Detect();
    for (const TRaidCandidate& cand : report.Candidates)
      EXPECT_LT(cand.Confidence, 0.2) << c.Name << ": " << cand.Summary();
    std::string notes;
    for (const auto& n : report.Notes) notes += n + "\n";
    EXPECT_NE(notes.find(c.Random ? "looks random" : "all zeros"), std::string::npos) << notes;
  }
}

TEST_F(RaidDetector, OneZeroMemberAmongRealOnesIsNamed) {
  TLcgRandom random(11);
  TArray a = Build_Array(fOriginal, {TRaidLayout::Raid0, 3, 128, {}}, random);
  TMemoryDrive zeros(
      std::vector<uint8_t>(static_cast<size_t>(a.Members[0]->Total_Sectors()) * 512));
  // The zero drive has as many sectors as a real member, so it differs from them only in content;
  // the note counts from one and names it member 3.
  a.Members[2] = &zeros;
  const TRaidReport report = Detect(a, 3);
  std::string notes;
  for (const auto& n : report.Notes) notes += n + "\n";
  EXPECT_NE(notes.find("member 3 is all zeros"), std::string::npos) << notes;
  ASSERT_FALSE(report.Candidates.empty());
  // A correct candidate in the table must reach at least 0.5; a set with a blank member must stay
  // below that.
  EXPECT_LT(report.Candidates[0].Confidence, 0.5) << report.Candidates[0].Summary();
}

TEST_F(RaidDetector, RefusesCountsThatCannotDescribeTheMembers) {
  TMemoryDrive a(std::vector<uint8_t>(1 << 20)), b(std::vector<uint8_t>(1 << 20));
  const std::vector<TLowLevelDrive*> two = {&a, &b};
  const auto options = [](int members, TRaidLevel level) {
    TRaidOptions o;
    o.MemberCount = members;
    o.Level = level;
    return o;
  };
  // Construction must refuse these: an empty list; one member; five under RAID 5 or three under
  // RAID 0 when two are given; and nine under Auto. Four under RAID 6 with two given, two missing,
  // is accepted.
  EXPECT_THROW(TRaidDetector({}, {}), std::exception);
  EXPECT_THROW(TRaidDetector(two, options(1, TRaidLevel::Auto)), std::exception);
  EXPECT_THROW(TRaidDetector(two, options(5, TRaidLevel::Raid5)), std::exception);
  EXPECT_THROW(TRaidDetector(two, options(3, TRaidLevel::Raid0)), std::exception);
  EXPECT_THROW(TRaidDetector(two, options(9, TRaidLevel::Auto)), std::exception);
  EXPECT_NO_THROW(TRaidDetector(two, options(4, TRaidLevel::Raid6)));
}

TEST_F(RaidDetector, ProgressCanStopTheDetection) {
  TLcgRandom random(3);
  const TArray a = Build_Array(fOriginal, {TRaidLayout::Raid0, 2, 64, {}}, random);
  int calls = 0;
  TRaidOptions options;
  // Returns true on the first two calls and false on the third; the count of exactly 3 shows the
  // detector stops calling after the first false.
  options.Progress = [&](const std::string&, int) { return ++calls < 3; };
  const TRaidReport report = TRaidDetector(a.Members, options).Detect();
  EXPECT_TRUE(report.Cancelled);
  EXPECT_TRUE(report.Candidates.empty());
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quarvel
