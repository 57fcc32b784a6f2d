// TRaster24: the off-screen picture the map is painted into — rows of blue-green-red byte
// triples, each row padded to a multiple of four bytes so that a widget or an image encoder can
// take the memory as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/map_surface.h"

namespace quarvel {

class TRaster24 {
 public:
  static constexpr int kMaxWidth = 65536;

  TRaster24() = default;

  // Makes a Width x Height picture; ERangeError for a negative size or a width above
  // kMaxWidth. Keeps the memory of a larger earlier picture; the contents are undefined.
  void Set_Size(int Width, int Height);
  // Drops the rows from Height on (a height above the current one changes nothing).
  void Cut_Height(int Height);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Distance in bytes from one row to the next.
  size_t Bytes_Per_Row() const { return fStride; }
  // Row Y, Width() triples of blue, green, red.
  uint8_t* Row(int Y) { return fBits.data() + static_cast<size_t>(Y) * fStride; }
  const uint8_t* Row(int Y) const { return fBits.data() + static_cast<size_t>(Y) * fStride; }
  // The first row; Height() rows follow at Bytes_Per_Row() apart.
  const uint8_t* Bits() const { return fBits.data(); }

  TColor Pixel(int X, int Y) const {
    const uint8_t* p = Row(Y) + static_cast<size_t>(X) * 3;
    return RGB_Color(p[2], p[1], p[0]);
  }
  static void Put_Pixel(uint8_t* Row, int64_t X, TColor Color) {
    uint8_t* p = Row + X * 3;
    p[0] = Blue_Of(Color);
    p[1] = Green_Of(Color);
    p[2] = Red_Of(Color);
  }

  // Fills (Left, Top)..(Right, Bottom), right and bottom exclusive, clipped to the picture.
  void Fill_Rect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, TColor Color);
  void Fill(TColor Color) { Fill_Rect(0, 0, fWidth, fHeight, Color); }
  // Moves the picture Dy rows up (Dy > 0) or down (Dy < 0); the rows it leaves keep what they
  // held. A scrolled map moves what is still visible instead of painting it again.
  void Shift_Rows(int Dy);

 private:
  std::vector<uint8_t> fBits;
  int fWidth = 0;
  int fHeight = 0;
  size_t fStride = 0;
};

}  // namespace quarvel
