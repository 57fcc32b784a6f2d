#include "engine/colors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sector_classifier.h"
#include "engine/sector_statistics.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using ::testing::ThrowsMessage;
using testing::TMemoryDrive;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;

// Sector k holds 1 + (k * 37) mod 256 different byte values, so neighbours (and sectors one
// read-ahead window apart) differ in every view.
std::vector<uint8_t> Varied_Sectors(int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kSectorSize);
  for (int64_t k = 0; k < count; ++k) {
    const int distinct = 1 + static_cast<int>(k * 37 % 256);
    for (int i = 0; i < kSectorSize; ++i)
      bytes[static_cast<size_t>(k * kSectorSize + i)] =
          static_cast<uint8_t>((i * 7 + k) % distinct);
  }
  return bytes;
}

// The cell computed straight from the bytes, without the source.
uint8_t Expected_Cell(const std::vector<uint8_t>& bytes, int64_t sector, int view) {
  const uint8_t* p = bytes.data() + sector * kSectorSize;
  switch (view) {
    case 0:
      return Cell_Of_Value(Entropy_Of_Buffer(p, kSectorSize));
    case 1:
      return Cell_Of_Value(std::fabs(Entropy_Of_Buffer(p, kSectorSize) -
                                     Entropy_Of_Buffer(p + kSectorSize, kSectorSize)));
    case 2:
      return Cell_Of_Value(Data_Type_Values[Classify_Sector(p)]);
    case 3:
      return Cell_Of_Value(Mean_Of_Buffer(p, kSectorSize));
    default:
      return Cell_Of_Value(Peak_Frequency_Of_Buffer(p, kSectorSize));
  }
}

// A drive whose reads throw once a number of transfers went well, as a failing device layer
// might.
class TThrowingDrive : public TMemoryDrive {
 public:
  TThrowingDrive(std::vector<uint8_t> bytes, int good_reads)
      : TMemoryDrive(std::move(bytes)), fGoodReads(good_reads) {}
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (fGoodReads-- <= 0) throw EInOutError("Input/output error", 5);
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }

 private:
  int fGoodReads;
};

class Colors : public ::testing::Test {
 protected:
  TScriptedInteraction ui;
};

TEST_F(Colors, EveryViewMatchesTheStatisticOfItsSector) {
  const auto bytes = Varied_Sectors(200);
  TMemoryDrive drive(bytes);
  TColors colors(&drive, 5);
  // Sectors on both sides of the read-ahead windows' edges: view 1 of sector 63 reads sector
  // 64, which moves the window away from sector 63 while its bytes are still needed.
  for (const int64_t s : {0, 1, 62, 63, 64, 127, 128, 198}) {
    for (int v = 0; v < 5; ++v) {
      EXPECT_EQ(Expected_Cell(bytes, s, v), colors.Get_Item(s, v)) << s << " view " << v;
      EXPECT_EQ(Expected_Cell(bytes, s, v), colors.Get_Cache().Get_Item(s, v));
    }
  }
  // The free evaluation gives the same cells.
  EXPECT_EQ(Expected_Cell(bytes, 63, 1), Evaluate_View(1, &bytes[63 * 512], &bytes[64 * 512]));
  EXPECT_EQ(Expected_Cell(bytes, 5, 4), Evaluate_View(4, &bytes[5 * 512], nullptr));
  EXPECT_EQ(0, Evaluate_View(1, &bytes[5 * 512], nullptr));
  EXPECT_EQ(0, Evaluate_View(5, &bytes[5 * 512], nullptr));
}

// Sectors 63 and 64 hold 128 byte values four times each and 8 values 64 times each: entropies
// 7/8 and 3/8, whose difference lies on the edge of a cell, so the cell of view 1 is found from
// the exact entropies of both sectors' bytes. Sector 63's are needed after the read of sector 64
// moved the window over them, and after its entropy was found again in the memo that keeps them.
TEST_F(Colors, EntropyDifferenceOnACellEdgeUsesBytesTheWindowNoLongerHolds) {
  auto bytes = Varied_Sectors(130);
  for (int i = 0; i < kSectorSize; ++i) {
    bytes[static_cast<size_t>(63 * kSectorSize + i)] = static_cast<uint8_t>(i % 128);
    bytes[static_cast<size_t>(64 * kSectorSize + i)] = static_cast<uint8_t>(i % 8 * 3);
  }
  ASSERT_EQ(128, Expected_Cell(bytes, 63, vwEntropyDiff));
  TMemoryDrive drive(bytes);
  TColors colors(&drive, 5);
  EXPECT_EQ(Expected_Cell(bytes, 63, vwEntropy), colors.Get_Item(63, vwEntropy));
  EXPECT_EQ(Expected_Cell(bytes, 10, vwEntropy), colors.Get_Item(10, vwEntropy));
  const int64_t rechecks = Entropy_Cell_Rechecks();
  EXPECT_EQ(128, colors.Get_Item(63, vwEntropyDiff));
  EXPECT_LT(rechecks, Entropy_Cell_Rechecks());
  // A whole-drive run and the free evaluation agree.
  TColors run(&drive, 5);
  run.Analyze_Whole_Drive(1u << vwEntropyDiff);
  for (int64_t s = 0; s + 1 < 130; ++s)
    EXPECT_EQ(Expected_Cell(bytes, s, vwEntropyDiff), run.Get_Cache().Get_Item(s, vwEntropyDiff))
        << s;
  EXPECT_EQ(128, Evaluate_View(vwEntropyDiff, &bytes[63 * 512], &bytes[64 * 512]));
}

TEST_F(Colors, CachedCellsAreNotComputedAgain) {
  const auto bytes = Varied_Sectors(100);
  TMemoryDrive drive(bytes);
  TColors colors(&drive, 5);
  colors.Get_Cache().Put_Item(10, 3, 200);
  EXPECT_EQ(200, colors.Get_Item(10, 3));
  const uint8_t first = colors.Get_Item(90, 0);
  const int reads = drive.ReadCalls;
  // Another read-ahead window, then back: the cell comes from the cache, not the drive.
  colors.Get_Item(10, 0);
  const int after_other = drive.ReadCalls;
  EXPECT_EQ(first, colors.Get_Item(90, 0));
  EXPECT_EQ(after_other, drive.ReadCalls);
  EXPECT_GT(after_other, reads);
}

TEST_F(Colors, WindowedDriveIsCachedRelativeToItsStart) {
  const auto bytes = Varied_Sectors(300);
  TMemoryDrive drive(bytes);
  drive.Set_Window(true, 100, 249, "Partition 1");
  TColors colors(&drive, 5);
  EXPECT_EQ(100, colors.Get_FromSector());
  EXPECT_EQ(249, colors.Get_ToSector());
  EXPECT_EQ(&drive, colors.Get_Drive());
  EXPECT_EQ(Expected_Cell(bytes, 103, 0), colors.Get_Item(103, 0));
  EXPECT_EQ(Expected_Cell(bytes, 103, 0), colors.Get_Cache().Get_Item(3, 0));
  EXPECT_EQ(0, colors.Get_Cache().Get_Item(103, 0));
  // The last sector of the window compares with the sector after it, outside the window.
  EXPECT_EQ(Expected_Cell(bytes, 249, 1), colors.Get_Item(249, 1));
  // Before the window there is no place in the cache.
  EXPECT_EQ(0, colors.Get_Item(99, 0));
}

TEST_F(Colors, UnreadableSectorsGiveZeroAndAreAskedAgain) {
  const auto bytes = Varied_Sectors(200);
  TMemoryDrive drive(bytes);
  TColors colors(&drive, 5);
  // The last sector has no next sector for view 1; view 0 of it is fine.
  EXPECT_EQ(0, colors.Get_Item(199, 1));
  EXPECT_EQ(0, colors.Get_Cache().Get_Item(199, 1));
  EXPECT_EQ(Expected_Cell(bytes, 199, 0), colors.Get_Item(199, 0));
  EXPECT_EQ(0, colors.Get_Item(199, 1));
  // Past the end, and views that do not exist.
  EXPECT_EQ(0, colors.Get_Item(200, 0));
  EXPECT_EQ(0, colors.Get_Item(5, 5));
  EXPECT_EQ(0, colors.Get_Item(5, -1));
  EXPECT_EQ(1, colors.Get_Cache().View_Count());
}

TEST_F(Colors, FailedReadAheadServesZerosForTheRestOfItsWindow) {
  const auto bytes = Varied_Sectors(200);
  TMemoryDrive drive(bytes);
  drive.Fail_Reads({100}, 23);
  TColors colors(&drive, 5);
  EXPECT_EQ(0, colors.Get_Item(64, 0));
  EXPECT_EQ(0, colors.Get_Cache().Get_Item(64, 0));
  // Sector 65 is read from the zero-filled window: the cells of 512 zero bytes.
  const std::vector<uint8_t> zeros(2 * kSectorSize, 0);
  for (int v = 0; v < 5; ++v)
    EXPECT_EQ(Evaluate_View(v, zeros.data(), zeros.data() + kSectorSize), colors.Get_Item(65, v))
        << v;
  EXPECT_EQ(1, colors.Get_Item(65, 0));
  // A request outside the window moves it and reads real sectors again.
  EXPECT_EQ(Expected_Cell(bytes, 30, 0), colors.Get_Item(30, 0));
}

TEST_F(Colors, AnalyzeComputesTheChosenViewsOfEverySector) {
  const auto bytes = Varied_Sectors(150);
  TMemoryDrive drive(bytes);
  TColors colors(&drive, 5);
  colors.Analyze_Whole_Drive((1u << 0) | (1u << 2) | (1u << 4));
  for (int64_t s = 0; s < 150; ++s) {
    for (const int v : {0, 2, 4})
      ASSERT_EQ(Expected_Cell(bytes, s, v), colors.Get_Cache().Get_Item(s, v)) << s << "/" << v;
  }
  EXPECT_FALSE(colors.Get_Cache().Has_View(1));
  EXPECT_FALSE(colors.Get_Cache().Has_View(3));
  EXPECT_TRUE(ui.MainWindowEnabled);
  EXPECT_FALSE(ui.WaitVisible);
  EXPECT_EQ(colors.Last_Run().Sectors, 150);
  EXPECT_FALSE(colors.Last_Run().Stopped);
}

TEST_F(Colors, AnalyzeWithNoViewsWalksAndComputesNothing) {
  TMemoryDrive drive(Varied_Sectors(100));
  TColors colors(&drive, 5);
  colors.Analyze_Whole_Drive(0);
  EXPECT_TRUE(colors.Get_Cache().Is_Empty());
  EXPECT_EQ(0, drive.ReadCalls);
  // Bits of views that do not exist are ignored.
  colors.Analyze_Whole_Drive(0xFFFFFFE0u);
  EXPECT_TRUE(colors.Get_Cache().Is_Empty());
  EXPECT_EQ((std::vector<std::string>{"Reading drive...", "Sector 0   00:00:00", "Reading drive...",
                                      "Sector 0   00:00:00"}),
            ui.WaitTexts);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), ui.WaitProgress);
  EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), ui.WaitWidths);
}

// The clock of the progress tests: each reading is ten hours after the one before.
int64_t clock_readings = 0;
int64_t Ten_Hour_Steps() {
  return 36000000 * clock_readings++;
}

TEST_F(Colors, ProgressEveryTenThousandSectors) {
  const struct {
    const char* name;
    int64_t from, to;
    std::vector<std::string> texts;
    std::vector<int> percent;
  } cases[] = {
      // Remaining 10 h * 14999 / 10000 = 14:59:56.4 and 20 h * 4999 / 20000 = 4:59:56.4, cut to
      // whole seconds; 40.0016 and 80.0032 percent.
      {"from zero",
       0,
       24999,
       {"Reading drive...", "Sector 0   00:00:00", "Sector 10000   14:59:56",
        "Sector 20000   04:59:56"},
       {0, 0, 40, 80}},
      // Halves round to even: 12.5, 37.5, 62.5 and 87.5 percent; the last sector shows 100 and
      // no remaining time.
      {"halves",
       0,
       80000,
       {"Reading drive...", "Sector 0   00:00:00", "Sector 10000   70:00:00",
        "Sector 20000   60:00:00", "Sector 30000   50:00:00", "Sector 40000   40:00:00",
        "Sector 50000   30:00:00", "Sector 60000   20:00:00", "Sector 70000   10:00:00",
        "Sector 80000   00:00:00"},
       {0, 0, 12, 25, 38, 50, 62, 75, 88, 100}},
      // Updates go by the sector number, not the distance from the window's start. Hours are
      // not wrapped: 10 h * 10001 / 1, then 20 h * 1 / 10001 = 7.2 s; 0.01 and 99.99 percent.
      {"window",
       9999,
       20001,
       {"Reading drive...", "Sector 10000   100010:00:00", "Sector 20000   00:00:07"},
       {0, 0, 100}},
  };
  for (const auto& c : cases) {
    TScriptedInteraction local;
    TMemoryDrive drive(Varied_Sectors(4));
    drive.Set_Window(true, c.from, c.to, "Part");
    TColors colors(&drive, 5);
    clock_readings = 0;
    colors.Set_Clock(&Ten_Hour_Steps);
    colors.Analyze_Whole_Drive(0);
    EXPECT_EQ(c.texts, local.WaitTexts) << c.name;
    EXPECT_EQ(c.percent, local.WaitProgress) << c.name;
  }
}

TEST_F(Colors, EscapeAsksAndYesKeepsWhatWasComputed) {
  const auto bytes = Varied_Sectors(100);
  for (const int answer : {mrYes, mrNo}) {
    TScriptedInteraction local;
    TMemoryDrive drive(bytes);
    TColors colors(&drive, 5);
    // Escape is found down at the check before sector 3, then released.
    for (int k = 0; k < 3; ++k) local.Press_Escape(false);
    local.Press_Escape(true);
    local.Answer(answer);
    colors.Analyze_Whole_Drive(1u << 3);
    ASSERT_EQ(1u, local.Messages.size());
    EXPECT_EQ("Do you want to cancel?", local.Messages[0].Msg);
    EXPECT_EQ(mbYes | mbNo, local.Messages[0].Buttons);
    EXPECT_EQ(1, local.Beeps);
    for (int64_t s = 0; s < 3; ++s)
      EXPECT_EQ(Expected_Cell(bytes, s, 3), colors.Get_Cache().Get_Item(s, 3));
    const bool cancelled = answer == mrYes;
    EXPECT_EQ(cancelled ? 0 : Expected_Cell(bytes, 3, 3), colors.Get_Cache().Get_Item(3, 3));
    EXPECT_EQ(cancelled ? 0 : Expected_Cell(bytes, 99, 3), colors.Get_Cache().Get_Item(99, 3));
    // The run's record: how far it went and whether it was stopped.
    EXPECT_EQ(colors.Last_Run().Sectors, cancelled ? 3 : 100);
    EXPECT_EQ(colors.Last_Run().Stopped, cancelled);
    EXPECT_TRUE(local.MainWindowEnabled);
    EXPECT_FALSE(local.WaitVisible);
  }
}

TEST_F(Colors, AnErrorEndsTheRunButGivesTheMainWindowBack) {
  TThrowingDrive drive(Varied_Sectors(200), 1);
  TColors colors(&drive, 5);
  EXPECT_THROW(colors.Analyze_Whole_Drive(1u << 0), EInOutError);
  EXPECT_TRUE(ui.MainWindowEnabled);
  EXPECT_FALSE(ui.WaitVisible);
  // The first read-ahead window was evaluated before the failure.
  EXPECT_NE(0, colors.Get_Cache().Get_Item(63, 0));
  EXPECT_EQ(0, colors.Get_Cache().Get_Item(64, 0));
}

class ColorsData : public Colors {
 protected:
  TTempFolder folder;
  const std::string path = folder / "drive.qvd";
  const std::vector<uint8_t> bytes = Varied_Sectors(100);
};

TEST_F(ColorsData, SameDriveLoadsWithoutAQuestion) {
  TMemoryDrive drive(bytes);
  {
    TColors colors(&drive, 5);
    colors.Analyze_Whole_Drive(1u << 0);
    colors.Save_Data(path);
  }
  TColors colors(&drive, 5);
  colors.Get_Cache().Put_Item(0, 1, 7);
  colors.Load_Data(path);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(Expected_Cell(bytes, 42, 0), colors.Get_Cache().Get_Item(42, 0));
  EXPECT_EQ(0, colors.Get_Cache().Get_Item(0, 1));
}

TEST_F(ColorsData, AnotherDriveAsksFirst) {
  TMemoryDrive saved_drive(bytes);
  {
    TColors colors(&saved_drive, 5);
    colors.Get_Item(42, 0);
    colors.Save_Data(path);
  }
  EXPECT_EQ("N/A, Sectors 0-99", TColors(&saved_drive, 5).Drive_Identity());
  for (const int answer : {mrYes, mrNo, mrCancel}) {
    TScriptedInteraction local;
    TMemoryDrive other(bytes);
    other.Set_Window(true, 0, 99, "Partition 1");
    TColors colors(&other, 5);
    colors.Get_Item(7, 0);
    local.Answer(answer);
    colors.Load_Data(path);
    ASSERT_EQ(1u, local.Messages.size());
    EXPECT_EQ(
        "This data file was created for a different drive:\r\tN/A, Sectors 0-99\r"
        "Do you want to continue?",
        local.Messages[0].Msg);
    EXPECT_EQ(TMsgDlgType::mtWarning, local.Messages[0].Kind);
    EXPECT_EQ(mbYes | mbNo, local.Messages[0].Buttons);
    if (answer == mrYes) {
      EXPECT_EQ(Expected_Cell(bytes, 42, 0), colors.Get_Cache().Get_Item(42, 0));
    } else {
      EXPECT_TRUE(colors.Get_Cache().Is_Empty()) << answer;
    }
    EXPECT_EQ(0, colors.Get_Cache().Get_Item(7, 0));
  }
}

TEST_F(ColorsData, SaveWritesTheVersionAndTheIdentity) {
  TMemoryDrive drive(bytes);
  drive.Set_Window(true, 10, 59, "Partition 2");
  TColors colors(&drive, 5);
  colors.Get_Item(10, 2);
  colors.Save_Data(path);
  TClsCache cache;
  std::string version, identity;
  cache.Load_Data(path, false, version, identity);
  EXPECT_EQ("Velden's Quarvel Data, V1\r\n", version);
  EXPECT_EQ("N/A, Partition 2, sectors 10-59", identity);
  EXPECT_EQ(Expected_Cell(bytes, 10, 2), cache.Get_Item(0, 2));
  // An empty source writes nothing.
  TColors empty(&drive, 5);
  const std::string other = folder / "empty.qvd";
  empty.Save_Data(other);
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(ColorsData, AFileThatIsNoDataFileIsNamedSoAndNothingIsAsked) {
  TMemoryDrive drive(bytes);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"no text item first", {0x01, 0x08, 0x00}},
      {"a text running past the end", {0x06, 0x40, 'V', 'e'}},
      {"another version text", {0x06, 0x02, 'h', 'i', 0x06, 0x00, 0x06, 0x01, 0x1A, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    Write_File(path, c.bytes);
    TColors colors(&drive, 5);
    EXPECT_THAT([&] { colors.Load_Data(path); },
                ThrowsMessage<EReadError>("\"" + path + "\" is not a Quarvel data file."))
        << c.name;
    EXPECT_TRUE(colors.Get_Cache().Is_Empty()) << c.name;
  }
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace
}  // namespace quarvel
