/*
 * Checks how TViewerRows maps a drive onto a grid of at most 65,537 rows, with 512 / BytesPerRow
 * rows per sector. A drive that fits is shown from row offset 0. A larger drive gets a sliding
 * window whose Row_Offset is set by Position, Window_To_End or Window_To_Start, and Sector_Of and
 * Offset_Of turn a grid row back into its sector and row start. Free functions choose the top
 * visible row and map sectors to and from a scroll bar.
 */
#include "engine/viewer_rows.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quarvel {
namespace {

// Bytes per row of the hex and text grids: 32 and 8 rows per sector.
constexpr int kHex = 16;
constexpr int kAscii = 64;

struct PositionCase {
  const char* Name;
  int BytesPerRow;
  int64_t Total;
  int64_t Sector;
  int Offset;
  int64_t RowOffset;  // after positioning
  int64_t GridRow;
};

TEST(ViewerRows, PositioningSlidesTheWindowOnlyWhenTheDriveNeedsIt) {
  const int64_t big = (int64_t{1} << 33) + 5;  // more sectors than 32 bits count
  // When the drive needs sliding, the target sector's first row lands on grid row 32769. For 2,049
  // sectors the last sector starts at row 32 × 2048 = 65,536 counted from 0, so Row_Offset is
  // 65,536 − 32,768. The byte's own row adds Offset / BytesPerRow (0x1A3 / 16 = 26) without moving
  // the window. Near the start the offset stays at 0.
  const PositionCase cases[] = {
      // 2,048 sectors fill the 65,537 rows exactly: no sliding, rows past the drive blank.
      {"2048 last sector", kHex, 2048, 2047, 0, 0, 32 * 2047 + 1},
      {"2048 last byte", kHex, 2048, 2047, 511, 0, 65536},
      {"2049 first sector", kHex, 2049, 0, 0, 0, 1},
      {"2049 last sector", kHex, 2049, 2048, 0, 32 * 2048 - 32768, 32769},
      {"million hex", kHex, 1000000, 900000, 0, 28767232, 32769},
      {"million hex byte 1A3", kHex, 1000000, 900000, 0x1A3, 28767232, 32769 + 26},
      {"million ascii", kAscii, 1000000, 900000, 0, 7200000 - 32768, 32769},
      {"million ascii byte 1A3", kAscii, 1000000, 900000, 0x1A3, 7200000 - 32768, 32769 + 6},
      {"near the start", kHex, 1000000, 100, 0, 0, 3201},
      {"above 2^32 sectors", kHex, big, int64_t{1} << 33, 0, (int64_t{1} << 38) - 32768, 32769},
      {"ascii fits", kAscii, 8192, 8191, 448, 0, 8 * 8191 + 1 + 7},
  };
  for (const PositionCase& c : cases) {
    TViewerRows rows(c.BytesPerRow);
    rows.Set_Total_Sectors(c.Total);
    // The grid has one row more than the data rows; the first sector's data starts at grid row 1.
    EXPECT_EQ(c.Total * (512 / c.BytesPerRow) + 1, rows.Total_Rows()) << c.Name;
    const int64_t r = rows.Position(c.Sector, c.Offset);
    EXPECT_EQ(c.RowOffset, rows.Row_Offset()) << c.Name;
    EXPECT_EQ(c.GridRow, r) << c.Name;
    // The row found stands for the byte asked for.
    EXPECT_EQ(c.Sector, rows.Sector_Of(r)) << c.Name;
    // Offset_Of gives the start of the byte's row, so 0x1A3 comes back as 0x1A0 in hex.
    EXPECT_EQ(c.Offset / c.BytesPerRow * c.BytesPerRow, rows.Offset_Of(r)) << c.Name;
  }
}

TEST(ViewerRows, ByteOfTheHexGridFoundAgainInTheTextGrid) {
  // A click on byte 0x1A3 of a sector, then the switch to the text tab: the row of 0x180.
  TViewerRows hex(kHex), text(kAscii);
  hex.Set_Total_Sectors(1000000);
  text.Set_Total_Sectors(1000000);
  const int64_t r = hex.Position(900000, 0x1A3);
  // Columns count from 1, so byte 0x1A3 is in column 4, and (column − 1) % 16 recovers its place
  // in the row.
  const int column = 0x1A3 % 16 + 1;
  const int64_t sector = hex.Sector_Of(r);
  const int offset = hex.Offset_Of(r) + (column - 1) % 16;
  EXPECT_EQ(900000, sector);
  EXPECT_EQ(0x1A3, offset);
  // In the 64-byte text grid, 0x1A3 falls in the row starting at 6 × 64 = 0x180.
  EXPECT_EQ(0x180, text.Offset_Of(text.Position(sector, offset)));
}

TEST(ViewerRows, HomeAndEndMoveTheWindowToTheDrivesEnds) {
  TViewerRows rows(kHex);
  rows.Set_Total_Sectors(1000000);
  rows.Position(500000, 0);
  rows.Window_To_End();
  // The window's last row meets the drive's last row: 32,000,001 rows in all, and grid row 65,536
  // holds the last 16 bytes of sector 999,999.
  EXPECT_EQ(32000001 - 65537, rows.Row_Offset());
  EXPECT_EQ(999999, rows.Sector_Of(65536));
  EXPECT_EQ(0x1F0, rows.Offset_Of(65536));
  rows.Window_To_Start();
  EXPECT_EQ(0, rows.Row_Offset());
  EXPECT_EQ(0, rows.Sector_Of(1));

  // A drive that fits never slides.
  TViewerRows small(kHex);
  small.Set_Total_Sectors(100);
  small.Window_To_End();
  EXPECT_EQ(0, small.Row_Offset());
  // A new drive starts at offset 0 again.
  rows.Window_To_End();
  rows.Set_Total_Sectors(5000);
  EXPECT_EQ(0, rows.Row_Offset());
}

TEST(ViewerRows, TopRowIsFourRowsAboveTheTargetUnlessItIsVisible) {
  struct Case {
    int64_t Row, Top, Visible;
    bool Force;
    int64_t Expected;
  } cases[] = {
      {32769, 1, 40, true, 32765},
      {32769, 32760, 40, true, 32765},
      {32769, 32760, 40, false, 32760},  // already visible: kept
      {32800, 32760, 40, false, 32796},  // just below the visible rows
      {3, 100, 40, true, 1},             // within the first rows: row 1 is the top
      {5, 1, 40, true, 1},
      {6, 1, 40, true, 2},
  };
  // The top is kept only when not forced and Top <= Row < Top + Visible; otherwise it becomes Row
  // − 4, never below 1. Row 32,800 is one past 32,760 + 40, so the top moves to 32,796.
  for (const Case& c : cases)
    EXPECT_EQ(c.Expected, Viewer_Top_Row(c.Row, c.Top, c.Visible, c.Force))
        << c.Row << " " << c.Top;
}

TEST(ViewerRows, ScrollBarStandsForTheWholeDrive) {
  // The bar has min(total, 1000) steps.
  EXPECT_EQ(0, Viewer_Scroll_Maximum(0));
  EXPECT_EQ(500, Viewer_Scroll_Maximum(500));
  EXPECT_EQ(1000, Viewer_Scroll_Maximum(1000));
  EXPECT_EQ(1000, Viewer_Scroll_Maximum(1001));
  // huge − 1 times 1,000 does not fit in 64 bits, yet the mapping must still give 999.
  const int64_t huge = int64_t{1} << 62;
  struct Case {
    int64_t Sector, Total;
    int Position;
  } positions[] = {{0, 1000000, 0}, {900000, 1000000, 900}, {999999, 1000000, 999},
                   {7, 500, 7},     {huge - 1, huge, 999},  {huge / 2, huge, 500},
                   {0, 0, 0}};
  for (const Case& c : positions)
    EXPECT_EQ(c.Position, Viewer_Scroll_Position(c.Sector, c.Total)) << c.Sector;
  struct Back {
    int Position;
    int64_t Total, Sector;
  } backs[] = {{0, 1000000, 0}, {1000, 1000000, 999999}, {500, 1000000, 499999},
               {499, 500, 498}, {1000, huge, huge - 1},  {5000, 1000000, 999999},
               {1, 1, 0}};
  // Mapping back lands one below the proportional sector and is clamped to the drive: 500 on a
  // million sectors gives 499,999, and 5,000 gives the last sector.
  for (const Back& b : backs)
    EXPECT_EQ(b.Sector, Viewer_Sector_Of_Scroll(b.Position, b.Total)) << b.Position;
}

}  // namespace
}  // namespace quarvel
