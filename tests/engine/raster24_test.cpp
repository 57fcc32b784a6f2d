/*
 * Checks the row layout, rectangle fills and height cutting of a 24-bit raster. Rows take three
 * bytes per pixel, padded up to a multiple of four. Widths above 65536 and negative sizes throw
 * ERangeError. Rectangles are clipped to the raster and leave out their right and bottom edges.
 * Cutting the height never grows it.
 */
#include "engine/raster24.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

TEST(Raster24, RowsArePaddedToFourBytes) {
  struct Case {
    int width;
    size_t stride;
  };
  // Width 5 needs 15 bytes and pads to 16; width 65536 needs 196608, already a multiple of four,
  // and is the widest accepted.
  for (const Case& c : {Case{1, 4}, Case{4, 12}, Case{5, 16}, Case{65536, 196608}}) {
    TRaster24 r;
    r.Set_Size(c.width, 3);
    EXPECT_EQ(r.Bytes_Per_Row(), c.stride) << c.width;
    EXPECT_EQ(r.Row(2) - r.Row(0), static_cast<ptrdiff_t>(2 * c.stride));
  }
  TRaster24 r;
  EXPECT_THROW(r.Set_Size(65537, 1), ERangeError);
  EXPECT_THROW(r.Set_Size(-1, 1), ERangeError);
  EXPECT_THROW(r.Set_Size(1, -1), ERangeError);
}

TEST(Raster24, FillRectIsClippedAndExclusive) {
  TRaster24 r;
  r.Set_Size(5, 4);
  r.Fill(kColorWhite);
  const TColor red = RGB_Color(255, 0, 0);
  r.Fill_Rect(3, 2, 9, 9, red);            // runs off the right and bottom
  r.Fill_Rect(-4, -4, 1, 1, kColorBlack);  // runs off the left and top
  r.Fill_Rect(2, 0, 2, 4, red);            // empty
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // After clipping, red covers x 3..4 and y 2..3, and black covers only pixel 0,0.
      const TColor want = x >= 3 && y >= 2 ? red : x < 1 && y < 1 ? kColorBlack : kColorWhite;
      EXPECT_EQ(r.Pixel(x, y), want) << x << "," << y;
    }
  // Pixel 3,3 begins three bytes per pixel into row 3.
  const uint8_t* p = r.Row(3) + 3 * 3;
  EXPECT_EQ(p[0], 0);  // blue first
  EXPECT_EQ(p[2], 255);
}

TEST(Raster24, CutHeightOnlyShrinks) {
  TRaster24 r;
  r.Set_Size(2, 6);
  r.Cut_Height(2);
  EXPECT_EQ(r.Height(), 2);
  r.Cut_Height(5);
  EXPECT_EQ(r.Height(), 2);
  r.Set_Size(2, 6);  // reuses the memory
  EXPECT_EQ(r.Height(), 6);
}

}  // namespace
}  // namespace quarvel
