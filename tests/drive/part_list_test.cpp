// Partition lists read from real tables: images partitioned by sfdisk and sgdisk at test time,
// and tables built byte by byte for what the tools never write (large sectors, loops, damage).
#include "drive/part_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"
#include "drive/partition_table_parser.h"
#include "drive/partition_types.h"
#include "drive/sector_digest.h"
#include "fixtures/memory_drive.h"
#include "fixtures/partition_builder.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"
#include "foundation/list64.h"
#include "image/img_file_drive.h"

namespace quarvel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One expected row. Extended is false for entries of the master table, containers included, and
// true for items found inside a container or a GPT.
struct TExpected {
  int64_t Start;
  int64_t Sectors;
  uint8_t Type;
  bool Extended;
  bool Bootable;
  const char* Desc;
};

// Checks a flattened list entry by entry. The count is asserted first so that the loop never
// indexes past either vector. PartitionNumber is expected to run 1, 2, 3… in list order, while the
// ordinal in Desc counts within each table ("1st ext. partition" is the fourth item). Md5Hash must
// equal the MD5 hex of the 512 bytes kept in OriginalBootSector.
void Expect_Items(const TPartList& list, const std::vector<TExpected>& expected) {
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const TPartItem& item = *list.Get_PartItem(i);
    const TExpected& want = expected[static_cast<size_t>(i)];
    EXPECT_EQ(item.StartSector, want.Start);
    EXPECT_EQ(item.Sectors, want.Sectors);
    EXPECT_EQ(item.PartitionType, want.Type);
    EXPECT_EQ(item.Extended, want.Extended);
    EXPECT_EQ(item.Bootable, want.Bootable);
    EXPECT_EQ(item.Desc, want.Desc);
    EXPECT_EQ(item.PartitionNumber, i + 1);
    EXPECT_FALSE(item.Logical);
    EXPECT_EQ(item.Md5Hash, Md5_Hex(item.OriginalBootSector.data(), 512));
  }
}

// A recognisable first sector for the partition starting at Start.
std::string Marker(int64_t Start) {
  // Gives each partition a distinct text, so that a boot sector read from the wrong place fails
  // the comparison in Starts_With.
  return "first sector of " + std::to_string(Start);
}

// Opens the file with in|out so that the bytes are overwritten in place; out alone would truncate
// the image. The file must already exist, which Partition_With ensures with truncate.
void Write_At(const std::string& path, int64_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares text.size() bytes from offset, so offset plus the text length must stay within 512;
// Marker(55296) at offset 100 ends at byte 121.
bool Starts_With(const std::array<uint8_t, 512>& sector, size_t offset, const std::string& text) {
  return std::memcmp(sector.data() + offset, text.data(), text.size()) == 0;
}

// --- images the Debian tools partition ---

class TToolImage : public ::testing::Test {
 protected:
  // GTEST_SKIP and ASSERT_EQ only return from this helper, which is why each SetUp checks
  // IsSkipped and HasFatalFailure afterwards. truncate makes a 64M image: 131072 sectors of 512
  // bytes, which is the span the GPT protective entry later covers (sector 1 to 131071).
  void Partition_With(const std::string& tool, const std::string& command) {
    if (!Tool_Available(tool)) GTEST_SKIP() << tool << " is not installed";
    Path = Folder / "disk.img";
    ASSERT_EQ(Run_Tool("truncate -s 64M '" + Path + "'").ExitCode, 0);
    const TToolRun run = Run_Tool(Sbin_Command(command));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
  }
  // Writes Marker(start) inside the partition's first sector. For example, start 2048 with the
  // default offset lands at byte 2048 * 512 + 100 = 1048676.
  void Mark(std::initializer_list<int64_t> starts, size_t offset = 100) {
    for (int64_t start : starts)
      Write_At(Path, start * 512 + static_cast<int64_t>(offset), Marker(start));
  }

  // Path is empty until Partition_With sets it; Mark and the tests use it afterwards.
  TTempFolder Folder;
  std::string Path;
};

// Two primaries (the first bootable) and an extended partition holding three logical drives.
class TMbrImage : public TToolImage {
 protected:
  // The last three partitions lie inside the type f container, so the tests expect them as its
  // logical drives, each reached through an extended boot record.
  void SetUp() override {
    const std::string script = Folder / "layout.sfdisk";
    std::ofstream(script) << "label: dos\n"
                             "start=2048, size=20480, type=7, bootable\n"
                             "start=22528, size=10240, type=c\n"
                             "start=32768, size=65536, type=f\n"
                             "start=34816, size=8192, type=83\n"
                             "start=45056, size=8192, type=b\n"
                             "start=55296, size=4096, type=82\n";
    Partition_With("sfdisk", "sfdisk -q '" + (Folder / "disk.img") + "' < '" + script + "'");
    if (IsSkipped() || HasFatalFailure()) return;
    // 32768 is not marked because the container's first sector is the first extended boot record,
    // which the test checks by its signature instead.
    Mark({2048, 22528, 34816, 45056, 55296});
  }
};

// The container stays in the list as item 2. Its logical drives follow it, and the type 05 links
// between boot records are not listed.
TEST_F(TMbrImage, FlattenedListsDataPartitionsOfTheChainAfterTheirContainer) {
  TImgFileDrive drive(Path);
  // The first argument flattens the list and the second suppresses containers, as the test names
  // show.
  const TPartList* list = drive.Get_Part_List(true, false);
  ASSERT_NE(list, nullptr);
  Expect_Items(*list,
               {
                   {2048, 20480, 0x07, false, true, "1st partition (NTFS) 10.0 MB"},
                   {22528, 10240, 0x0C, false, false, "2nd partition (FAT32 LBA) 5.00 MB"},
                   {32768, 65536, 0x0F, false, false, "3rd partition (DOS Extended LBA) 32.0 MB"},
                   {34816, 8192, 0x83, true, false, "1st ext. partition (Linux) 4.00 MB"},
                   {45056, 8192, 0x0B, true, false, "2nd ext. partition (FAT32) 4.00 MB"},
                   {55296, 4096, 0x82, true, false,
                    "3rd ext. partition (Prime or Linux swap or Solaris UNIX) 2.00 MB"},
               });
  // Index 2, the container, is skipped because its first sector holds a boot record, not a marker.
  for (int i : {0, 1, 3, 4, 5}) {
    const TPartItem& item = *list->Get_PartItem(i);
    // The marker proves that OriginalBootSector was read from this item's own StartSector.
    EXPECT_TRUE(Starts_With(item.OriginalBootSector, 100, Marker(item.StartSector)))
        << "item " << i << " holds another sector";
    EXPECT_EQ(item.DriveLetter, Path);
    EXPECT_EQ(item.VeldenDriveNumber, drive.Get_No());
    EXPECT_EQ(item.Drive, &drive);
    EXPECT_TRUE(item.GUID.empty());
  }
  // The container's first sector is the first extended boot record.
  EXPECT_EQ(list->Get_PartItem(2)->OriginalBootSector[510], 0x55);
  EXPECT_EQ(list->Get_PartItem(2)->OriginalBootSector[511], 0xAA);
}

// Dropping the container leaves five items, and PartitionNumber is renumbered without a gap: the
// first logical drive becomes 3, not 4.
TEST_F(TMbrImage, SuppressedContainersLeaveOnlyDataPartitions) {
  TImgFileDrive drive(Path);
  const TPartList* list = drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 5);
  const int64_t starts[] = {2048, 22528, 34816, 45056, 55296};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list->Get_PartItem(i)->StartSector, starts[i]);
    EXPECT_EQ(list->Get_PartItem(i)->PartitionNumber, i + 1);
  }
}

// Eight items: the three primaries, then each boot record's entries in order. That is Linux and a
// link, FAT32 and a link, then swap alone, since the last record has no link (3 + 2 + 2 + 1).
TEST_F(TMbrImage, UnflattenedListAlsoHoldsTheLinksOfTheChain) {
  TImgFileDrive drive(Path);
  const TPartList* list = drive.Get_Part_List(false, true);
  // SuppressExtended only matters for flattened lists.
  ASSERT_EQ(list->Count(), 8);
  const uint8_t types[] = {0x07, 0x0C, 0x0F, 0x83, 0x05, 0x0B, 0x05, 0x82};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list->Get_PartItem(i)->PartitionType, types[i]) << i;
  EXPECT_EQ(list->Get_PartItem(2)->Desc, "3rd partition (DOS Extended LBA) 32.0 MB");
  // Inside each extended boot record the entries count from 1 again.
  EXPECT_EQ(list->Get_PartItem(3)->Desc, "1st partition (Linux) 4.00 MB");
  EXPECT_EQ(list->Get_PartItem(5)->Desc, "1st partition (FAT32) 4.00 MB");
  // Items 4 and 6 are the links. Each is the second entry of its boot record, hence "2nd
  // partition", and each is followed by the logical drive whose range it encloses.
  for (int link : {4, 6}) {
    SCOPED_TRACE("link " + std::to_string(link));
    const TPartItem& item = *list->Get_PartItem(link);
    const TPartItem& next = *list->Get_PartItem(link + 1);
    EXPECT_TRUE(item.Extended);
    EXPECT_TRUE(item.Desc.starts_with("2nd partition (DOS Extended) "));
    // A link holds the next extended boot record and the logical drive behind it.
    EXPECT_EQ(item.OriginalBootSector[510], 0x55);
    EXPECT_EQ(item.OriginalBootSector[511], 0xAA);
    EXPECT_GT(next.StartSector, item.StartSector);
    EXPECT_LE(next.StartSector + next.Sectors, item.StartSector + item.Sectors);
  }
}

// The list is built once and cached. Before the first call the drive reports no partitions; the
// first call's flags (suppressed) decide the list, and a later call with other flags gets the same
// pointer and five items. Get_Partition returns null outside 0..Count-1.
TEST_F(TMbrImage, TheFirstListStaysWhateverLaterCallsAsk) {
  TImgFileDrive drive(Path);
  EXPECT_EQ(drive.Partition_Count(), 0);
  EXPECT_EQ(drive.Get_Partition(0), nullptr);
  TPartList* first = drive.Get_Part_List(true, true);
  EXPECT_EQ(drive.Get_Part_List(false, false), first);
  EXPECT_EQ(first->Count(), 5);
  EXPECT_EQ(drive.Partition_Count(), 5);
  EXPECT_EQ(drive.Get_Partition(4), first->Get_PartItem(4));
  EXPECT_EQ(drive.Get_Partition(5), nullptr);
  EXPECT_EQ(drive.Get_Partition(-1), nullptr);
}

// No list is built beforehand. The starts match the flattened list with the container kept: six
// entries, owned by the caller through the unique_ptr.
TEST_F(TMbrImage, BootSectorsAreTheStartsOfTheFlattenedList) {
  TImgFileDrive drive(Path);
  const std::unique_ptr<TList64> starts = drive.Get_Part_List_BootSectors();
  const int64_t expected[] = {2048, 22528, 32768, 34816, 45056, 55296};
  ASSERT_EQ(starts->Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(starts->GetInt64(i), expected[i]);
}

// Before a list exists the details carry no partition section. Afterwards primaries appear at
// indent 10 and logical drives at 20, the bootable first entry carries a leading *, and start and
// size are printed with thousands separators, as in 45,056 (8,192).
TEST_F(TMbrImage, DetailTextListsThePartitionsOnceBuilt) {
  TImgFileDrive drive(Path);
  EXPECT_EQ(drive.Info_Details_QVX(true).find("Partitions:"), std::string::npos);
  drive.Get_Part_List(true, false);
  const std::string html = drive.Info_Details_QVX(true);
  const size_t heading =
      html.find("<br><isep><u>Partitions:</u><br><tab><ind x=\"10\">*1st partition (NTFS) 10.0 MB");
  EXPECT_NE(heading, std::string::npos) << html;
  EXPECT_NE(html.find("<ind x=\"20\">3rd ext. partition (Prime"), std::string::npos);
  EXPECT_NE(html.find("45,056 (8,192)"), std::string::npos);
}

class TGptImage : public TToolImage {
 protected:
  // sgdisk ends are inclusive: 2048..22527 is 20480 sectors, and 22528..63487 is 40960. Partitions
  // 3 and 4 get the same type code, so only their first sectors tell them apart.
  void SetUp() override {
    Partition_With("sgdisk",
                   "sgdisk -o -n 1:2048:22527 -t 1:ef00 -n 2:22528:63487 -t 2:8300 "
                   "-n 3:63488:79871 -t 3:0700 -n 4:79872:96255 -t 4:0700 '" +
                       (Folder / "disk.img") + "'");
    if (IsSkipped() || HasFatalFailure()) return;
    // 63488 gets no marker; its first sector holds the NTFS bytes instead.
    Mark({2048, 22528, 79872});
    // What an NTFS boot sector carries at offset 3.
    Write_At(Path, 63488 * 512, std::string("\xEB\x52\x90NTFS    ", 11));
  }
};

// The protective entry spans sectors 1..131071 of the 64M image, and the GPT partitions follow it
// with Extended true. Both basic-data partitions share one GUID, yet item 3 gets type 0x07 from
// the NTFS bytes at offset 3, while item 4, holding only a marker, gets 0x83. The Linux-filesystem
// GUID maps to 0x00 and an empty name.
TEST_F(TGptImage, ListsTheProtectiveEntryThenTheGptPartitions) {
  TImgFileDrive drive(Path);
  const TPartList* list = drive.Get_Part_List(true, false);
  Expect_Items(
      *list,
      {
          {1, 131071, 0xEE, false, false, "1st partition (GUID Partition Table) 64.0 MB"},
          {2048, 20480, 0x00, true, false, "1st GPT partition (EFI System partition) 10.0 MB"},
          {22528, 40960, 0x00, true, false, "2nd GPT partition () 20.0 MB"},
          {63488, 16384, 0x07, true, false, "3rd GPT partition (NTFS) 8.00 MB"},
          {79872, 16384, 0x83, true, false,
           "4th GPT partition (Windows or Linux data partition) 8.00 MB"},
      });
  EXPECT_EQ(list->Get_PartItem(0)->GUID, "");
  EXPECT_EQ(list->Get_PartItem(1)->GUID, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
  EXPECT_EQ(list->Get_PartItem(2)->GUID, "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
  EXPECT_EQ(list->Get_PartItem(3)->GUID, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  EXPECT_EQ(list->Get_PartItem(4)->GUID, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  EXPECT_TRUE(Starts_With(list->Get_PartItem(1)->OriginalBootSector, 100, Marker(2048)));
  EXPECT_TRUE(Starts_With(list->Get_PartItem(4)->OriginalBootSector, 100, Marker(79872)));
  // By this example, the shortened form turns "GPT partition" into "GPT part" and drops the size.
  EXPECT_EQ(list->Get_PartItem(1)->Desc_Shortened(), "1st GPT part (EFI System partition)");
}

// With the protective entry suppressed, the four GPT partitions take numbers 1 to 4.
TEST_F(TGptImage, SuppressedProtectiveEntryLeavesTheGptPartitionsNumberedFromOne) {
  TImgFileDrive drive(Path);
  const TPartList* list = drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Get_PartItem(0)->StartSector, 2048);
  EXPECT_EQ(list->Get_PartItem(0)->PartitionNumber, 1);
  EXPECT_EQ(list->Get_PartItem(3)->StartSector, 79872);
}

// Unflattened, the list still holds five items, with the protective entry first.
TEST_F(TGptImage, UnflattenedListKeepsTheProtectiveEntry) {
  TImgFileDrive drive(Path);
  const TPartList* list = drive.Get_Part_List(false, true);
  ASSERT_EQ(list->Count(), 5);
  EXPECT_EQ(list->Get_PartItem(0)->PartitionType, 0xEE);
}

// --- tables built in memory ---

constexpr const char* kEfi = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
// GUID strings handed to Put_Gpt_Entry by the in-memory tests below.
constexpr const char* kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// A memory drive whose log lines are kept.
struct TLoggedDrive {
  // Log is declared before Drive, so it is built before Drive's constructor receives the lambda
  // and destroyed after Drive. Swapping the two fields would let the callback push into a vector
  // that does not exist yet. The bytes are taken by value, so later edits to the caller's vector
  // do not reach the drive.
  explicit TLoggedDrive(Bytes bytes, int64_t PhysicalBytesPerSector = 512)
      : Drive(std::move(bytes), "memory", 2,
              [this](const std::string& line) { Log.push_back(line); }) {
    // With 4096 here the drive reports a sector multiplier of 8, as the large-sector test asserts.
    Drive.Set_PhysicalBytesPerSector(PhysicalBytesPerSector);
  }
  // Matches by substring, so a test can check the start of a logged message without knowing its
  // full text.
  bool Logged(const std::string& text) const {
    for (const std::string& line : Log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Log;
  TMemoryDrive Drive;
};

// Table numbers are in 4096-byte units and the list is in 512-byte units. For example, NTFS at 256
// for 100 becomes 2048 for 800; the logical drive at 400 + 10 becomes 3280 for 160; the protective
// 1..598 becomes 8 for 4784 (2.34 MB); and GPT 500..549, 50 units, becomes 4000 for 400. Each
// container's inner items follow it directly.
TEST(TPartitionTables, LargeSectorsScaleEveryTableNumber) {
  // 4096-byte sectors: tables count in units of 8 of the drive's 512-byte sectors.
  Bytes disk(4096 * 600);
  Put_Mbr(disk, 0, {{0x07, 256, 100, 0x80}, {0x05, 400, 150}, {kGptProtectiveType, 1, 599 - 1}},
          4096);
  Put_Mbr(disk, 400, {{0x83, 10, 20}}, 4096);
  Put_Gpt_Header(disk, 1, 4, 4096);
  Put_Gpt_Entry(disk, 1, 0, kEfi, 500, 549, 4096);
  TLoggedDrive logged(disk, 4096);
  ASSERT_EQ(logged.Drive.Get_Sector_Multiplier(), 8);
  const TPartList* list = logged.Drive.Get_Part_List(true, false);
  Expect_Items(
      *list, {
                 {2048, 800, 0x07, false, true, "1st partition (NTFS) 400 KB"},
                 {3200, 1200, 0x05, false, false, "2nd partition (DOS Extended) 600 KB"},
                 {3280, 160, 0x83, true, false, "1st ext. partition (Linux) 80.0 KB"},
                 {8, 4784, 0xEE, false, false, "3rd partition (GUID Partition Table) 2.34 MB"},
                 {4000, 400, 0x00, true, false, "1st GPT partition (EFI System partition) 200 KB"},
             });
  // Info prints the drive name with the item's number, then the start and sector count with
  // thousands separators.
  EXPECT_EQ(list->Get_PartItem(0)->Info(), "memory:#1 sector 2,048_T_ (800_T_ sectors)");
  EXPECT_TRUE(logged.Log.empty());
}

// An extended boot record whose link leads back to itself.
Bytes Looping_Chain() {
  Bytes disk(512 * 300);
  Put_Mbr(disk, 0, {{0x05, 100, 150}});
  Put_Mbr(disk, 100, {{0x83, 10, 5}, {0x05, 0, 150}});
  return disk;
}

// Ignore and Cancel give the same cut list after one question; only Cancel also logs the error.
TEST(TPartitionTables, LoopingChainEndsAtTheDepthLimit) {
  const struct {
    int answer;
    bool logged;
  } cases[] = {{mrIgnore, false}, {mrCancel, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TScriptedInteraction ui;
    ui.Answer(c.answer);
    TLoggedDrive logged(Looping_Chain());
    const TPartList* list = logged.Drive.Get_Part_List(true, false);
    // The container, then the one logical drive once per level the chain may have.
    ASSERT_EQ(list->Count(), 1 + 18);
    EXPECT_EQ(list->Get_PartItem(1)->Desc, "1st ext. partition (Linux) 2.50 KB");
    EXPECT_EQ(list->Get_PartItem(18)->Desc, "18th ext. partition (Linux) 2.50 KB");
    EXPECT_EQ(list->Get_PartItem(18)->StartSector, 110);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Msg,
              "Extended partition chain is too long (1222222222222222222) on drive memory: "
              "(XR#2976)");
    EXPECT_EQ(ui.Messages[0].Buttons, mbCancel | mbRetry | mbIgnore);
    EXPECT_EQ(logged.Logged("Error reading partition tables: Extended partition chain is too long"),
              c.logged);
  }
}

// All four entries point at sector 100.
TEST(TPartitionTables, WebOfLinksIsCutWithoutEndlessQuestions) {
  // Every entry of the record leads back to it: without a bound this would read 4^18 tables
  // and ask at each of their dead ends. One Ignore covers every cut chain; running out of
  // tables ends the parse.
  Bytes disk(512 * 300);
  Put_Mbr(disk, 0, {{0x05, 100, 150}});
  Put_Mbr(disk, 100, {{0x05, 0, 150}, {0x05, 0, 150}, {0x05, 0, 150}, {0x05, 0, 150}});
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);
  TLoggedDrive logged(disk);
  const TPartList* list = logged.Drive.Get_Part_List(false, false);
  EXPECT_EQ(ui.Messages.size(), 1u);
  // Each table read brings at most four items, each with its first sector.
  EXPECT_LE(logged.Drive.ReadCalls, 5 * TPartitionTableParser::kMaxTables + 5);
  EXPECT_LE(list->Count(), 4 * TPartitionTableParser::kMaxTables + 1);
  EXPECT_TRUE(
      logged.Logged("Error reading partition tables: Extended partition chain is too long"));
}

// A FAT32 primary, an extended partition whose record lacks its signature, a Linux primary.
Bytes Broken_Nested_Table() {
  Bytes disk(512 * 200);
  Put_Mbr(disk, 0, {{0x0B, 10, 20}, {0x0F, 50, 100}, {0x83, 160, 20}});
  Put_Mbr(disk, 50, {{0x83, 5, 10}}, 512, false);
  return disk;
}

// The failed container at 50 is kept in every case. Cancel drops 160 because the master table's
// third entry is never reached.
TEST(TPartitionTables, MissingSignatureInANestedTableAsksTheUser) {
  const struct {
    std::vector<int> answers;
    std::vector<int64_t> starts;
    bool logged;
  } cases[] = {
      // Ignore goes on with the next entry and keeps what the failed one found.
      {{mrIgnore}, {10, 50, 160}, false},
      // Retry reads the table again; what the failed attempt listed is not listed twice.
      {{mrRetry, mrIgnore}, {10, 50, 160}, false},
      // Cancel ends the parse with what was found before.
      {{mrCancel}, {10, 50}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    TScriptedInteraction ui;
    for (int a : c.answers) ui.Answer(a);
    TLoggedDrive logged(Broken_Nested_Table());
    const TPartList* list = logged.Drive.Get_Part_List(true, false);
    ASSERT_EQ(list->Count(), static_cast<int>(c.starts.size()));
    for (size_t i = 0; i < c.starts.size(); ++i)
      EXPECT_EQ(list->Get_PartItem(static_cast<int>(i))->StartSector, c.starts[i]);
    ASSERT_EQ(ui.Messages.size(), c.answers.size());
    EXPECT_EQ(ui.Messages[0].Msg,
              "Missing signature in partition table (sector 50) of drive memory: (XR#2967)");
    EXPECT_EQ(ui.Messages[0].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(logged.Logged("Error reading partition tables: Missing signature"), c.logged);
  }
}

// Repairs the broken record while the question is on the screen, then asks for a retry.
class TRepairingInteraction : public TScriptedInteraction {
 public:
  explicit TRepairingInteraction(TMemoryDrive& drive) : fDrive(drive) {}
  int Message_Box(const TMessageRequest& request) override {
    Messages.push_back(request);
    Put_Mbr(fDrive.Bytes(), 50, {{0x83, 5, 10}});
    return mrRetry;
  }

 private:
  TMemoryDrive& fDrive;
};

// Four items, with the logical drive at 55 listed once. PartitionNumber 4 for sector 160 shows
// that the failed attempt left no duplicate.
TEST(TPartitionTables, RetryAfterARepairFindsTheLogicalDriveOnce) {
  TLoggedDrive logged(Broken_Nested_Table());
  TRepairingInteraction ui(logged.Drive);
  const TPartList* list = logged.Drive.Get_Part_List(true, false);
  ASSERT_EQ(ui.Messages.size(), 1u);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Get_PartItem(1)->StartSector, 50);
  EXPECT_EQ(list->Get_PartItem(2)->StartSector, 55);
  EXPECT_EQ(list->Get_PartItem(2)->Desc, "1st ext. partition (Linux) 5.00 KB");
  EXPECT_EQ(list->Get_PartItem(3)->StartSector, 160);
  EXPECT_EQ(list->Get_PartItem(3)->PartitionNumber, 4);
}

// Error 23 at sector 40 drops the NTFS entry entirely on Ignore. The Linux entry keeps "3rd
// partition", its table slot, though it is the list's second item.
TEST(TPartitionTables, UnreadableBootSectorOfAnEntryIsSkippedOnIgnore) {
  Bytes disk(512 * 200);
  Put_Mbr(disk, 0, {{0x0B, 10, 20}, {0x07, 40, 20}, {0x83, 160, 20}});
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);
  TLoggedDrive logged(disk);
  logged.Drive.Fail_Reads({40}, 23);
  const TPartList* list = logged.Drive.Get_Part_List(true, false);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get_PartItem(0)->StartSector, 10);
  EXPECT_EQ(list->Get_PartItem(1)->StartSector, 160);
  EXPECT_EQ(list->Get_PartItem(1)->Desc, "3rd partition (Linux) 10.0 KB");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Msg,
            "Error 23 reading boot sector (sector 40) on drive \r\nmemory: (XR#2926)");
}

// A master table that cannot be used gives an empty, non-null list, and the error goes only to the
// log. The cases are a missing signature, status 0x12 (reported with the same code as a missing
// signature), read error 5, and an empty drive (error 65284).
TEST(TPartitionTables, UnusableMasterTableGivesAnEmptyListWithoutAQuestion) {
  Bytes unsigned_disk(512 * 20);
  Put_Mbr(unsigned_disk, 0, {{0x83, 1, 10}}, 512, false);
  Bytes bad_status(512 * 20);
  Put_Mbr(bad_status, 0, {{0x83, 1, 10, 0x12}});
  const struct {
    Bytes disk;
    bool fail_read;
    const char* log;
  } cases[] = {
      {unsigned_disk, false,
       "Error reading partition tables: Missing signature in partition table (sector 0) of "
       "drive memory: (XR#2967)"},
      {bad_status, false, "(XR#2967)"},
      {unsigned_disk, true,
       "Error reading partition tables: Error 5 reading partition table (sector 0) of drive "
       "memory: (XR#2972)"},
      {Bytes{}, false, "Error 65284 reading partition table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // The boot sector list of the same drive is empty too.
    TScriptedInteraction ui;  // no answers: any question fails the test
    TLoggedDrive logged(c.disk);
    if (c.fail_read) logged.Drive.Fail_Reads({0}, 5);
    const TPartList* list = logged.Drive.Get_Part_List(true, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(logged.Logged(c.log));
    EXPECT_EQ(logged.Drive.Get_Part_List_BootSectors()->Count(), 0);
  }
}

// The link at 5000 lies past the 100-sector drive, which is reported as error 65284. Ignore keeps
// the Linux primary, and the suppressed container is not listed.
TEST(TPartitionTables, LinksOutsideTheDriveAreReadErrors) {
  Bytes disk(512 * 100);
  Put_Mbr(disk, 0, {{0x05, 5000, 100}, {0x83, 10, 20}});
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);
  TLoggedDrive logged(disk);
  const TPartList* list = logged.Drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get_PartItem(0)->StartSector, 10);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Msg,
            "Error 65284 reading partition table (sector 5000) of drive memory: (XR#2972)");
}

// Sector 1 holds the header and sectors 2 and 3 hold entries 0 to 7, four per sector; reading
// stops at sector 4 without a question or a log line. Entry 0 (0..0) is one sector, 512 B. Entry 5
// (3..3) is listed as "6th", its index plus one.
TEST(TPartitionTables, GptEntriesRunningPastTheDriveEndTheGptSilently) {
  // The header promises 128 entries; the drive ends after the second entry sector.
  Bytes disk(512 * 4);
  Put_Mbr(disk, 0, {{kGptProtectiveType, 1, 3}});
  Put_Gpt_Header(disk, 1, 128);
  Put_Gpt_Entry(disk, 1, 0, kEfi, 0, 0);
  Put_Gpt_Entry(disk, 1, 3, kBasicData, 3, 2);
  Put_Gpt_Entry(disk, 1, 5, kBasicData, 3, 3);
  // Starts at or beyond the end, and lengths that end before they start, list nothing.
  Put_Gpt_Entry(disk, 1, 6, kBasicData, 4, 10);
  Put_Gpt_Entry(disk, 1, 7, kBasicData, 0xFFFFFFFFFFFFFFFFull, 2);
  TScriptedInteraction ui;
  TLoggedDrive logged(disk);
  const TPartList* list = logged.Drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get_PartItem(0)->Desc, "1st GPT partition (EFI System partition) 512 B");
  EXPECT_EQ(list->Get_PartItem(1)->Desc,
            "6th GPT partition (Windows or Linux data partition) 512 B");
  EXPECT_EQ(list->Get_PartItem(1)->StartSector, 3);
  EXPECT_TRUE(logged.Log.empty());
}

// The count is capped at 128 entries, 32 sectors of four. Entry 1's first sector fails and it is
// skipped without a question, leaving 127 items, so item 1 is "3rd".
TEST(TPartitionTables, GptEntryCountIsCappedAndUnreadableEntriesAreSkipped) {
  // Billions of entries claimed; entry sectors exist for 200 of them.
  Bytes disk(512 * 100);
  Put_Mbr(disk, 0, {{kGptProtectiveType, 1, 99}});
  Put_Gpt_Header(disk, 1, 0xFFFFFFFFu);
  for (int k = 0; k < 200; ++k) Put_Gpt_Entry(disk, 1, k, kBasicData, 90, 90);
  TScriptedInteraction ui;
  TLoggedDrive logged(disk);
  // The first sector of entry 129's partition would be just as readable; entry 2's is not.
  Put_Gpt_Entry(logged.Drive.Bytes(), 1, 1, kBasicData, 95, 95);
  logged.Drive.Fail_Reads({95}, 23);
  const TPartList* list = logged.Drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 127);
  EXPECT_EQ(list->Get_PartItem(1)->Desc,
            "3rd GPT partition (Windows or Linux data partition) 512 B");
  EXPECT_EQ(list->Get_PartItem(126)->Desc,
            "128th GPT partition (Windows or Linux data partition) 512 B");
  // One table sector, the header, 32 entry sectors and one first sector per entry.
  EXPECT_LE(logged.Drive.ReadCalls, 1 + 1 + 1 + 32 + 128);
}

// No header is written, so the GPT is not read and only the protective entry is listed, with no
// question.
TEST(TPartitionTables, GptWithoutItsSignatureEndsSilently) {
  Bytes disk(512 * 20);
  Put_Mbr(disk, 0, {{kGptProtectiveType, 1, 19}});
  Put_Gpt_Entry(disk, 1, 0, kEfi, 10, 12);
  TScriptedInteraction ui;
  TLoggedDrive logged(disk);
  const TPartList* list = logged.Drive.Get_Part_List(true, false);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get_PartItem(0)->PartitionType, kGptProtectiveType);
}

// The last GUID maps to 0x00 as in the sgdisk image. The basic-data entry becomes 0x07 from "NTFS"
// written at offset 3 of its first sector, 12.
TEST(TPartitionTables, GptTypeBytesStandInForTheirMbrCounterparts) {
  Bytes disk(512 * 20);
  Put_Mbr(disk, 0, {{kGptProtectiveType, 1, 19}});
  Put_Gpt_Header(disk, 1, 4);
  Put_Gpt_Entry(disk, 1, 0, "48465300-0000-11AA-AA11-00306543ECAC", 10, 10);
  Put_Gpt_Entry(disk, 1, 1, "7C3457EF-0000-11AA-AA11-00306543ECAC", 11, 11);
  Put_Gpt_Entry(disk, 1, 2, kBasicData, 12, 12);
  Put_Gpt_Entry(disk, 1, 3, "0FC63DAF-8483-4772-8E79-3D69D8477DE4", 13, 13);
  std::memcpy(disk.data() + 12 * 512 + 3, "NTFS", 4);
  TScriptedInteraction ui;
  TLoggedDrive logged(disk);
  const TPartList* list = logged.Drive.Get_Part_List(true, true);
  ASSERT_EQ(list->Count(), 4);
  const uint8_t types[] = {0xAF, 0xB0, 0x07, 0x00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->Get_PartItem(i)->PartitionType, types[i]) << i;
}

// A drive that notes every sector the parser asks its device for.
class TReadLogDrive : public TMemoryDrive {
 public:
  using TMemoryDrive::TMemoryDrive;
  // Records each sector in LBA..LBA+Count-1 before delegating, so a read of several sectors counts
  // each of them.
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    for (int32_t i = 0; i < Count; ++i) Reads.push_back(LBA + i);
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }
  std::vector<int64_t> Reads;
};

// The record at 100 lists Linux at 110 and a link at 100 + 50 = 150, whose record lists Linux at
// 160. The header at 1 has its entries in sector 2, with EFI at 20. Sector 2 is read for entries
// only and yields no item.
TEST(TPartitionTables, EverySectorIsReadOnce) {
  // A link's first sector is the table it leads to, a protective entry's the GPT header: the
  // sector read for the item is the one parsed.
  Bytes disk(512 * 300);
  Put_Mbr(disk, 0, {{0x05, 100, 150}, {kGptProtectiveType, 1, 50}});
  Put_Mbr(disk, 100, {{0x83, 10, 5}, {0x05, 50, 50}});
  Put_Mbr(disk, 150, {{0x83, 10, 5}});
  Put_Gpt_Header(disk, 1, 4);
  Put_Gpt_Entry(disk, 1, 0, kEfi, 20, 29);
  for (const bool flattened : {false, true}) {
    SCOPED_TRACE(flattened);
    TReadLogDrive drive(disk);
    const TPartList* list = drive.Get_Part_List(flattened, false);
    // Flattened leaves out the link, whose table is then read for the chain alone.
    EXPECT_EQ(list->Count(), flattened ? 5 : 6);
    std::sort(drive.Reads.begin(), drive.Reads.end());
    EXPECT_EQ(drive.Reads, (std::vector<int64_t>{0, 1, 2, 20, 100, 110, 150, 160}));
  }
}

// A drive whose device fails in a way the drive layer does not know.
class TFaultyDrive : public TMemoryDrive {
 public:
  // A throw, unlike a false return with an ErrCode, bypasses the drive layer's error reporting.
  TFaultyDrive(std::vector<uint8_t> bytes, int64_t faulty)
      : TMemoryDrive(std::move(bytes)), fFaulty(faulty) {}
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (LBA == fFaulty) throw std::runtime_error("device fault");
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }

 private:
  int64_t fFaulty;
};

// Dialog titles differ by where the fault hits, an entry or the master table. Cancel passes the
// original runtime_error to the caller after a single dialog, and Ignore in the master table
// yields an empty list.
TEST(TPartitionTables, OtherFaultsGoToTheErrorHandler) {
  Bytes disk(512 * 100);
  Put_Mbr(disk, 0, {{0x0B, 10, 20}, {0x83, 40, 20}});
  {
    // In an entry: Ignore goes on with the next one.
    TScriptedInteraction ui;
    ui.Answer(mrIgnore);
    TFaultyDrive drive(disk, 10);
    const TPartList* list = drive.Get_Part_List(true, false);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Get_PartItem(0)->StartSector, 40);
    ASSERT_EQ(ui.ErrorDialogs.size(), 1u);
    EXPECT_EQ(ui.ErrorDialogs[0].Title, "Fault while parsing the partition table (XR#2956)");
    EXPECT_EQ(ui.ErrorDialogs[0].Buttons, mbIgnore | mbCancel);
  }
  {
    // In an entry, Cancel: passed on to the caller without a second question.
    TScriptedInteraction ui;
    ui.Answer(mrCancel);
    TFaultyDrive drive(disk, 10);
    EXPECT_THROW(drive.Get_Part_List(true, false), std::runtime_error);
    EXPECT_EQ(ui.ErrorDialogs.size(), 1u);
  }
  for (const int answer : {mrIgnore, mrCancel}) {
    // In the master table.
    TScriptedInteraction ui;
    ui.Answer(answer);
    TFaultyDrive drive(disk, 0);
    if (answer == mrCancel) {
      EXPECT_THROW(drive.Get_Part_List(true, false), std::runtime_error);
    } else {
      EXPECT_EQ(drive.Get_Part_List(true, false)->Count(), 0);
    }
    ASSERT_EQ(ui.ErrorDialogs.size(), 1u);
    EXPECT_EQ(ui.ErrorDialogs[0].Title, "Fault while parsing the partition table (XR#2989)");
  }
}

}  // namespace
}  // namespace quarvel::testing
