/*
 * Keeps a 24-bit picture in one byte vector with rows padded to four bytes, and clips or bounds
 * every size and offset before it touches memory. Set_Size must come first, because Row, Fill_Rect
 * and Shift_Rows index by fStride and fHeight.
 */
#include "engine/raster24.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/exceptions.h"

namespace quarvel {

void TRaster24::Set_Size(int Width, int Height) {
  if (Width < 0 || Height < 0 || Width > kMaxWidth) throw ERangeError("Range check error");
  // Rounds three bytes per pixel up to a multiple of four: width 5 gives 15 + 3 = 18, and 18 & ~3
  // = 16.
  const size_t stride = (static_cast<size_t>(Width) * 3 + 3) & ~size_t{3};
  const size_t bytes = stride * static_cast<size_t>(Height);
  // The vector only grows, so shrinking and growing again costs no reallocation.
  if (fBits.size() < bytes) fBits.resize(bytes);
  fWidth = Width;
  fHeight = Height;
  fStride = stride;
}

void TRaster24::Cut_Height(int Height) {
  // Only lowers the height; stride and memory stay as they are.
  if (Height >= 0 && Height < fHeight) fHeight = Height;
}

void TRaster24::Fill_Rect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, TColor Color) {
  Left = std::max<int64_t>(Left, 0);
  Top = std::max<int64_t>(Top, 0);
  Right = std::min<int64_t>(Right, fWidth);
  Bottom = std::min<int64_t>(Bottom, fHeight);
  if (Left >= Right || Top >= Bottom) return;
  uint8_t* first = Row(static_cast<int>(Top));
  // Only the first row is painted pixel by pixel; the rows below copy its span, which is cheaper
  // than converting the colour again.
  for (int64_t x = Left; x < Right; ++x) Put_Pixel(first, x, Color);
  const size_t span = static_cast<size_t>(Right - Left) * 3;
  for (int64_t y = Top + 1; y < Bottom; ++y)
    std::copy_n(first + Left * 3, span, Row(static_cast<int>(y)) + Left * 3);
}

void TRaster24::Shift_Rows(int Dy) {
  if (Dy == 0 || std::abs(Dy) >= fHeight) return;
  const size_t keep = static_cast<size_t>(fHeight - std::abs(Dy)) * fStride;
  // The source and target rows overlap, so memmove is needed; for Dy > 0, rows Dy and below move
  // to row 0.
  if (Dy > 0)
    std::memmove(Row(0), Row(Dy), keep);
  else
    std::memmove(Row(-Dy), Row(0), keep);
}

}  // namespace quarvel
