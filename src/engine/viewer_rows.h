// The row arithmetic of one grid of the sector viewer. A drive can need far more rows than a
// grid holds, so each grid is a fixed window of kViewerGridRows rows (row 0 the header) slid
// over the drive by a 64-bit row offset; a separate scroll bar of 0..kViewerScrollMax stands
// for the whole drive.
#pragma once

#include <cstdint>

namespace quarvel {

inline constexpr int64_t kViewerGridRows = 65537;
inline constexpr int kViewerScrollMax = 1000;
inline constexpr int kViewerSectorSize = 512;

class TViewerRows {
 public:
  // BytesPerRow divides the 512 bytes of a sector: 16 for the hexadecimal grid, 64 for the
  // text grid.
  explicit TViewerRows(int BytesPerRow);

  // A new drive of Total sectors: the row count it needs (one header row) and offset 0.
  void Set_Total_Sectors(int64_t Total);
  int64_t Total_Sectors() const { return fTotal; }
  int Bytes_Per_Row() const { return fBytesPerRow; }
  int Rows_Per_Sector() const { return kViewerSectorSize / fBytesPerRow; }
  // Rows the view of the whole drive needs, the header row included.
  int64_t Total_Rows() const { return fTotalRows; }
  // The absolute row shown in grid row 1.
  int64_t Row_Offset() const { return fRowOffset; }
  // Whether the drive needs more rows than the grid holds, so the window slides.
  bool Windowed() const { return kViewerGridRows < fTotalRows; }

  // Re-centres the window on Sector when it slides, and gives the grid row of byte Offset
  // (0..511) of Sector.
  int64_t Position(int64_t Sector, int Offset);
  // Ctrl+Home and Ctrl+End: the window at the drive's start or end (only when it slides).
  void Window_To_Start();
  void Window_To_End();

  // Grid row r >= 1 stands for absolute row r + offset - 1; its sector and its first byte.
  int64_t Absolute_Row(int64_t GridRow) const { return GridRow + fRowOffset - 1; }
  int64_t Sector_Of(int64_t GridRow) const { return Absolute_Row(GridRow) / Rows_Per_Sector(); }
  int Offset_Of(int64_t GridRow) const {
    return static_cast<int>(Absolute_Row(GridRow) % Rows_Per_Sector()) * fBytesPerRow;
  }

 private:
  int fBytesPerRow;
  int64_t fTotal = 0;
  int64_t fTotalRows = 1;
  int64_t fRowOffset = 0;
};

// The top row that shows grid row Row: kept when Row is already among the Visible rows from
// Top and Force is false, otherwise four rows above Row (never above row 1).
int64_t Viewer_Top_Row(int64_t Row, int64_t Top, int64_t Visible, bool Force);
// The scroll bars' maximum for a drive of Total sectors: Total up to 1000, else 1000.
int Viewer_Scroll_Maximum(int64_t Total);
// The scroll bar position of Sector: Sector * maximum div Total (0 without sectors).
int Viewer_Scroll_Position(int64_t Sector, int64_t Total);
// The sector a thumb dragged to Position stands for: trunc((Total - 1) / maximum * Position).
int64_t Viewer_Sector_Of_Scroll(int Position, int64_t Total);

}  // namespace quarvel
