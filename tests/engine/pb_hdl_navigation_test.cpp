// Moving through the map: scroll steps paint only the rows that came into view and give the
// pixels a full paint gives; zooming at a pixel keeps its sector on the row under it; a sector
// is brought into view centred.
#include <gtest/gtest.h>

#include "fixtures/memory_drive.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

// A 20 x 10 pixel box over 807 sectors: at scale 1 40 full rows and a last row of 7.
constexpr int kBoxW = 20;
constexpr int kBoxH = 10;
constexpr int64_t kSectors = 807;

// The picture a fresh handler paints in one go with Row as the first row.
TRaster24 Full_Paint(TMemoryDrive& Drive, int Scale, int64_t Row) {
  TMapRig rig(kBoxW, kBoxH);
  rig.Handler.Set_Scale(Scale);
  rig.Handler.Set_Drive(&Drive);
  rig.Surface.ScrollPosition = Row;
  // A view switch paints everything anew.
  rig.Handler.Set_View(vwMean);
  return rig.Handler.Get_BitMap();
}

void Expect_Same_Pixels(const TRaster24& Got, const TRaster24& Want) {
  ASSERT_EQ(Got.Width(), Want.Width());
  ASSERT_EQ(Got.Height(), Want.Height());
  for (int y = 0; y < Want.Height(); ++y)
    for (int x = 0; x < Want.Width(); ++x)
      ASSERT_EQ(Got.Pixel(x, y), Want.Pixel(x, y)) << "pixel " << x << "," << y;
}

TEST(PbHdlNavigation, ScrollStepsMoveRowsAndPaintWhatAFullPaintPaints) {
  struct Step {
    int64_t by;
    int64_t top;      // first row shown afterwards
    int64_t painted;  // points computed by the paint
  };
  const struct {
    int scale;
    std::vector<Step> steps;
  } cases[] = {
      // W 20, H 10, 41 rows: last top row 31 (partly filled last row).
      {1,
       {{1, 1, 20},
        {3, 4, 60},
        {-2, 2, 40},
        {9, 11, 180},
        {10, 21, 200},    // a whole box: painted anew
        {-15, 6, 200},    // more than a box back
        {1000, 31, 187},  // the end: a partly filled last row is painted in full
        {-1, 30, 200},    // and the paint after it too
        {-1, 29, 20},
        {-1000, 0, 200}}},
      // W 10, H 5, 81 rows: last top row 76.
      {2, {{1, 1, 10}, {4, 5, 40}, {-3, 2, 30}, {5, 7, 50}, {1000, 76, 47}, {-2, 74, 50}}},
      // W 6, H 3, 135 rows: last top row 132.
      {3, {{2, 2, 12}, {-1, 1, 6}, {1000, 132, 15}, {-2, 130, 18}, {-1, 129, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    TMemoryDrive drive(Filled_Sectors(kSectors));
    TMapRig rig(kBoxW, kBoxH);
    rig.Handler.Set_View(vwMean);
    rig.Handler.Set_Scale(c.scale);
    rig.Handler.Set_Drive(&drive);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.by);
      const int shows = rig.Surface.RasterShows;
      EXPECT_TRUE(rig.Handler.Scroll_By(s.by));
      EXPECT_EQ(rig.Handler.Top_Row(), s.top);
      EXPECT_EQ(rig.Surface.RasterShows, shows + 1) << "one paint per step";
      EXPECT_EQ(rig.Handler.Get_Last_Painted_Points(), s.painted);
      Expect_Same_Pixels(rig.Handler.Get_BitMap(), Full_Paint(drive, c.scale, s.top));
    }
    // At the start, a step back moves nothing and paints nothing.
    rig.Handler.Scroll_To(0);
    const int shows = rig.Surface.RasterShows;
    EXPECT_FALSE(rig.Handler.Scroll_By(-1));
    EXPECT_EQ(rig.Surface.RasterShows, shows);
  }
}

TEST(PbHdlNavigation, CellsChangedUnderThePictureArePaintedInFull) {
  TMemoryDrive drive(Filled_Sectors(kSectors));
  TMapRig rig(kBoxW, kBoxH);
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  // Scrolled while held still, then a whole-drive run that may change cells (an unreadable
  // sector read at last): the next paint reuses no rows.
  rig.Handler.Begin_Update();
  rig.Handler.Scroll_By(1);
  rig.Handler.Analyze_Whole_Drive(1u << vwMean);
  rig.Handler.End_Update();
  rig.Handler.Repaint();
  EXPECT_EQ(rig.Handler.Get_Last_Painted_Points(), kBoxW * kBoxH);
  rig.Handler.Scroll_By(1);
  EXPECT_EQ(rig.Handler.Get_Last_Painted_Points(), kBoxW);
}

TEST(PbHdlNavigation, NothingScrollsWhereEverythingFitsOrInAMiniature) {
  TMemoryDrive small(Filled_Sectors(150));
  TMapRig rig(kBoxW, kBoxH);
  rig.Handler.Set_Drive(&small);
  EXPECT_FALSE(rig.Handler.Can_Scroll());
  EXPECT_FALSE(rig.Handler.Scroll_By(1));
  EXPECT_EQ(rig.Handler.Top_Row(), 0);
  TMemoryDrive large(Filled_Sectors(kSectors));
  rig.Handler.Set_Drive(&large);
  EXPECT_TRUE(rig.Handler.Can_Scroll());
  EXPECT_EQ(rig.Handler.Page_Rows(), kBoxH - 1);
  rig.Handler.Switch_To_Snapshot();
  EXPECT_FALSE(rig.Handler.Scroll_By(1));
  EXPECT_EQ(rig.Surface.ScrollPosition, 0);
}

TEST(PbHdlNavigation, ShowSectorCentresARowOutOfView) {
  const struct {
    int64_t start_top;
    int64_t sector;
    bool shown;
    int64_t top;
  } cases[] = {
      {0, 15, true, 0},     // in view: nothing moves
      {0, 199, true, 0},    // last point of the box
      {0, 200, true, 5},    // the row below: centred (row 10 - 5)
      {20, 405, true, 20},  // row 20, the top row
      {20, 399, true, 14},  // the row above
      {0, 806, true, 31},   // the last sector: as far as the map goes
      {0, 40, true, 0},     // near the start: clamped to 0
      {5, 807, false, 5},   // past the end
      {5, -1, false, 5},
  };
  TMemoryDrive drive(Filled_Sectors(kSectors));
  TMapRig rig(kBoxW, kBoxH);
  rig.Handler.Set_Drive(&drive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    rig.Handler.Scroll_To(c.start_top);
    ASSERT_EQ(rig.Handler.Top_Row(), c.start_top);
    EXPECT_EQ(rig.Handler.Show_Sector(c.sector), c.shown);
    EXPECT_EQ(rig.Handler.Top_Row(), c.top);
  }
}

TEST(PbHdlNavigation, ZoomAtKeepsTheSectorUnderThePointerInItsRow) {
  const struct {
    int from_scale;
    int64_t from_top;
    int x, y;
    int to_scale;
    int64_t sector;  // under the pointer before and after
    int64_t top;
  } cases[] = {
      // 36 * 20 + 5 = 725 at (5, 6); at scale 2 (W 10) row 72 under pixel row 6 (grid row 3).
      {1, 30, 5, 6, 2, 725, 69},
      // Back: (69 + 3) * 10 + 2 = 722 is on row 36 at scale 1, the pointer on row 6.
      {2, 69, 5, 6, 1, 722, 30},
      // (2 + 9) * 20 + 19 = 239; at scale 3 (W 6) on row 39, the pointer on grid row 3.
      {1, 2, 19, 9, 3, 239, 36},
      // Near the top the map cannot scroll further: sector 40 (row 2) would want row -7.
      {2, 0, 1, 9, 1, 40, 0},
  };
  TMemoryDrive drive(Filled_Sectors(kSectors));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from_scale << "->" << c.to_scale);
    TMapRig rig(kBoxW, kBoxH);
    rig.Handler.Set_Scale(c.from_scale);
    rig.Handler.Set_Drive(&drive);
    rig.Handler.Scroll_To(c.from_top);
    ASSERT_EQ(rig.Handler.XY_to_Sector(c.x, c.y), c.sector);
    const int shows = rig.Surface.RasterShows;
    rig.Handler.Zoom_At(c.to_scale, c.x, c.y);
    EXPECT_EQ(rig.Surface.RasterShows, shows + 1) << "one paint per zoom";
    EXPECT_EQ(rig.Handler.Get_Scale(), c.to_scale);
    EXPECT_EQ(rig.Handler.Top_Row(), c.top);
    const int64_t row = (c.sector / rig.Handler.Scaled_Width()) - c.top;
    if (c.top > 0) {
      EXPECT_EQ(row, c.y / c.to_scale) << "the sector stays on the pointer's row";
    }
  }
  // Below scale 1: a beep and nothing else.
  TMapRig rig(kBoxW, kBoxH);
  rig.Handler.Set_Drive(&drive);
  rig.Handler.Zoom_At(0, 3, 3);
  EXPECT_EQ(rig.Ui.Beeps, 1);
  EXPECT_EQ(rig.Handler.Get_Scale(), 1);
}

}  // namespace
}  // namespace quarvel::testing
