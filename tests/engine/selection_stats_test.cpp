// The figures of a selected range, checked against figures the test works out from the cells
// the value cache holds afterwards: evaluated and cached cells alike, across a cache block
// boundary, with unreadable sectors, and a walk stopped through its progress call.
#include "engine/selection_stats.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "fixtures/memory_drive.h"
#include "fixtures/sector_builder.h"
#include "fixtures/test_files.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

// The figures worked out one cell at a time from what the cache holds.
TSelectionStats From_Cells(const TColors& Colors, int64_t First, int64_t Last) {
  TSelectionStats want;
  double sum = 0.0;
  for (int64_t s = First; s <= Last; ++s) {
    const uint8_t e = Colors.Get_Cache().Get_Item(s, vwEntropy);
    if (e == 0) {
      ++want.Unreadable;
      continue;
    }
    ++want.Readable;
    sum += (e - 1) / 254.0;
    const std::string_view text = Data_Type_Hover_Text(Colors.Get_Cache().Get_Item(s, vwDataType));
    bool found = false;
    for (int k = 0; k < kDataTypeClassCount && !found; ++k)
      if (!text.empty() && kDataTypeHoverTexts[static_cast<size_t>(k)] == text) {
        ++want.Classes[static_cast<size_t>(k)];
        found = true;
      }
    if (!found) ++want.Other;
  }
  want.MeanEntropy = want.Readable ? sum / static_cast<double>(want.Readable) : 0.0;
  return want;
}

void Expect_Figures(const TSelectionStats& Got, const TSelectionStats& Want) {
  EXPECT_EQ(Got.Readable, Want.Readable);
  EXPECT_EQ(Got.Unreadable, Want.Unreadable);
  EXPECT_NEAR(Got.MeanEntropy, Want.MeanEntropy, 1e-12);
  EXPECT_EQ(Got.Classes, Want.Classes);
  EXPECT_EQ(Got.Other, Want.Other);
}

// 300 sectors: varied bytes, zero sectors 20..29, directory starts at 10 and 150, a sector
// full of one byte every third from 30, and sector 200 that cannot be read.
std::vector<uint8_t> Test_Bytes() {
  std::vector<uint8_t> bytes = Pattern(300 * kSectorSize, 3);
  for (int64_t s = 30; s < 300; s += 3)
    std::memset(bytes.data() + s * kSectorSize, static_cast<int>(s % 251), kSectorSize);
  std::memset(bytes.data() + 20 * kSectorSize, 0, 10 * kSectorSize);
  const auto dir = Dir_Sector({Dot_Entry(), DotDot_Entry(), FatEntry{}.Bytes()});
  for (int64_t s : {10, 150}) std::copy(dir.begin(), dir.end(), bytes.begin() + s * kSectorSize);
  return bytes;
}

TEST(SelectionStats, FiguresOfRangesMatchTheirCells) {
  const struct {
    int64_t first, last;
  } cases[] = {{0, 299}, {10, 10}, {15, 35}, {140, 260}, {199, 201}, {299, 299}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last);
    TMemoryDrive drive(Test_Bytes());
    drive.Fail_Reads({200}, 0x17);
    TColors colors(&drive, 5);
    // Some cells are there already, the rest is evaluated.
    for (int64_t s = c.first; s <= c.last; s += 4) colors.Get_Item(s, vwEntropy);
    const TSelectionStats got = Selection_Stats(colors, c.first, c.last);
    EXPECT_TRUE(got.Complete);
    EXPECT_EQ(got.Last_Done, c.last);
    EXPECT_EQ(got.Sectors(), c.last - c.first + 1);
    EXPECT_EQ(got.Readable + got.Unreadable, got.Sectors());
    Expect_Figures(got, From_Cells(colors, c.first, c.last));
  }
  // The range around the directory starts and the unreadable sector has them all.
  TMemoryDrive drive(Test_Bytes());
  drive.Fail_Reads({200}, 0x17);
  TColors colors(&drive, 5);
  const TSelectionStats all = Selection_Stats(colors, 0, 299);
  EXPECT_EQ(all.Classes[dt_DirStart], 2);
  EXPECT_EQ(all.Unreadable, 1);
  EXPECT_GT(all.Classes[dt_None], 200);
}

TEST(SelectionStats, CachedCellsAcrossABlockBoundary) {
  // A drive that reads zeros; the cache holds a pattern on both sides of sector 1,000,000, with
  // gaps that are evaluated (zero sectors: entropy cell 1, no class).
  TZeroDrive drive(1100000);
  TColors colors(&drive, 5);
  const uint8_t dir_start = Cell_Of_Value(Data_Type_Values[dt_DirStart]);
  const uint8_t file_start = Cell_Of_Value(Data_Type_Values[dt_FileStart]);
  for (int64_t s = 999900; s < 1000100; ++s) {
    if (s % 7 == 0) continue;  // left to evaluate
    colors.Get_Cache().Put_Item(s, vwEntropy, static_cast<uint8_t>(1 + s % 255));
    colors.Get_Cache().Put_Item(s, vwDataType, s % 3 == 0 ? dir_start : file_start);
  }
  const TSelectionStats got = Selection_Stats(colors, 999950, 1000049);
  EXPECT_EQ(drive.ReadCalls > 0, true) << "the gaps were evaluated";
  Expect_Figures(got, From_Cells(colors, 999950, 1000049));
  EXPECT_EQ(got.Readable, 100);
  EXPECT_GT(got.Classes[dt_DirStart], 0);
  EXPECT_GT(got.Classes[dt_FileStart], 0);
  EXPECT_GT(got.Classes[dt_None], 0);
}

TEST(SelectionStats, StoppedThroughProgressCoversWhatWasDone) {
  TZeroDrive drive(20000);
  TColors colors(&drive, 5);
  int calls = 0;
  const TSelectionStats got = Selection_Stats(colors, 100, 19999, [&](int64_t Done, int64_t Total) {
    ++calls;
    EXPECT_EQ(Total, 19900);
    EXPECT_EQ(Done, 4096 * calls);
    return calls < 2;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(got.Complete);
  EXPECT_EQ(got.Last_Done, 100 + 2 * 4096 - 1);
  EXPECT_EQ(got.Readable, 2 * 4096);
  Expect_Figures(got, From_Cells(colors, 100, got.Last_Done));
  EXPECT_NE(Selection_Stats_Text(got).find("stopped after sector 8,291"), std::string::npos);
}

TEST(SelectionStats, TextListsEveryClassAndTheUnreadableShare) {
  TSelectionStats s;
  s.First = 2048;
  s.Last = 2048 + 999;
  s.Readable = 990;
  s.Unreadable = 10;
  s.MeanEntropy = 0.5;
  s.Classes[dt_None] = 900;
  s.Classes[dt_DirStart] = 90;
  EXPECT_EQ(Selection_Stats_Text(s),
            "First sector: 2,048\n"
            "Last sector: 3,047\n"
            "Sectors: 1,000 (500 KB)\n"
            "Mean entropy: 0.500\n"
            "none: 90.0 %\n"
            "dir start: 9.0 %\n"
            "dir continuing: 0.0 %\n"
            "file start: 0.0 %\n"
            "boot/partition: 0.0 %\n"
            "NT index: 0.0 %\n"
            "MFT entry: 0.0 %\n"
            "unreadable: 1.0 %\n");
  EXPECT_EQ(Selection_Summary(s),
            "Selection 2,048-3,047: 1,000 sectors (500 KB), entropy 0.500, unreadable 1.0 %");
}

}  // namespace
}  // namespace quarvel::testing
