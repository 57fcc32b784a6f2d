/*
 * Keeps one grid's sliding row window and converts between sectors, grid rows and a 0..1000 scroll
 * bar; Position and the window moves slide only once Set_Total_Sectors has set a row count above
 * the grid's.
 */
#include "engine/viewer_rows.h"

#include <algorithm>

namespace quarvel {

TViewerRows::TViewerRows(int BytesPerRow) : fBytesPerRow(BytesPerRow) {}

void TViewerRows::Set_Total_Sectors(int64_t Total) {
  fTotal = std::max<int64_t>(Total, 0);
  fTotalRows = Rows_Per_Sector() * fTotal + 1;
  fRowOffset = 0;
}

int64_t TViewerRows::Position(int64_t Sector, int Offset) {
  const int64_t first = Rows_Per_Sector() * Sector;
  // Example, 16 bytes per row (32 rows a sector): sector 5000 starts at row 160000, the offset
  // becomes 127232, and byte 40 lands in grid row 32771.
  if (Windowed()) fRowOffset = std::max<int64_t>(0, first - kViewerGridRows / 2);
  return first - fRowOffset + 1 + Offset / fBytesPerRow;
}

void TViewerRows::Window_To_Start() {
  if (Windowed()) fRowOffset = 0;
}

void TViewerRows::Window_To_End() {
  if (Windowed()) fRowOffset = fTotalRows - kViewerGridRows;
}

int64_t Viewer_Top_Row(int64_t Row, int64_t Top, int64_t Visible, bool Force) {
  if (!Force && Top <= Row && Row < Top + Visible) return Top;
  return std::max<int64_t>(1, Row - 4);
}

int Viewer_Scroll_Maximum(int64_t Total) {
  return Total <= kViewerScrollMax ? static_cast<int>(std::max<int64_t>(Total, 0))
                                   : kViewerScrollMax;
}

int Viewer_Scroll_Position(int64_t Sector, int64_t Total) {
  if (Total <= 0) return 0;
  // 128 bits: Sector times 1000 leaves 64 bits on the largest drives.
  const __int128 p = static_cast<__int128>(Sector) * Viewer_Scroll_Maximum(Total) / Total;
  return static_cast<int>(std::clamp<__int128>(p, 0, kViewerScrollMax));
}

int64_t Viewer_Sector_Of_Scroll(int Position, int64_t Total) {
  const int maximum = Viewer_Scroll_Maximum(Total);
  if (maximum <= 0) return 0;
  // Example: 2000 sectors, position 250 gives 1999 * 250 / 1000 = 499; the full position gives the
  // last sector, 1999.
  const __int128 s = static_cast<__int128>(Total - 1) * std::clamp(Position, 0, maximum) / maximum;
  return static_cast<int64_t>(s);
}

}  // namespace quarvel
