// Map geometry and navigation: which sector each point shows, the scroll bar, the pixel-to-
// sector mapping, zoom, the 2 TB clip and the position indicator.
#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/pb_hdl.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

constexpr int64_t kTwoTB = 4294967295;  // sectors of a map that is just too large

TEST(PbHdlGeometry, WithoutDriveNothingMapsAndNothingScrolls) {
  TMapRig rig;
  EXPECT_EQ(rig.Handler.Get_PointsCount(), 0);
  EXPECT_EQ(rig.Handler.XY_to_Sector(0, 0), -1);
  EXPECT_EQ(rig.Handler.Percentage_Seen(), 0.0);
  EXPECT_EQ(rig.Handler.From_Percentage_Seen(), 0.0);
  EXPECT_FALSE(rig.Handler.Switch_To_Snapshot());
  EXPECT_FALSE(rig.Handler.Is_Snapshot());
  rig.Surface.ScrollMax = 7;
  rig.Handler.Adjust_Scrollbar();
  EXPECT_EQ(rig.Surface.ScrollMax, 7) << "no drive: the scroll bar is left alone";
  EXPECT_EQ(rig.Handler.Get_Point_Raw(0), 0);
}

struct GeometryCase {
  const char* name;
  int width, height, scale;
  int64_t sectors;
  int64_t scroll;  // position set before asking (a widget would clamp it)
  int64_t W, H, top_left, right_bottom, scroll_max;
  bool scroll_enabled;
  int large_step;
};

TEST(PbHdlGeometry, DerivedQuantities) {
  const GeometryCase cases[] = {
      // Fewer sectors than points: everything fits, the bar is off at 0.
      {"fits", 100, 50, 1, 100, 0, 100, 50, 0, 99, 0, false, 49},
      {"fits exactly", 10, 10, 1, 100, 0, 10, 10, 0, 99, 0, false, 9},
      // 1000 sectors on 30 x 10: 34 rows, 24 that do not fit.
      {"top", 30, 10, 1, 1000, 0, 30, 10, 0, 299, 24, true, 9},
      {"scrolled to the end", 30, 10, 1, 1000, 24, 30, 10, 720, 999, 24, true, 9},
      {"scale 2 drops the odd column", 469, 20, 2, 5000, 0, 234, 10, 0, 2339, 12, true, 9},
      {"one row high", 50, 1, 1, 1000, 3, 50, 1, 150, 199, 19, true, 1},
      // No point fits: the bar keeps what the paint left, enabled over sectors not shown.
      {"scale larger than the box", 40, 40, 64, 1000, 0, 0, 0, 0, -1, -1, true, 1},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMapRig rig(c.width, c.height);
    TMemoryDrive drive(std::vector<uint8_t>(static_cast<size_t>(c.sectors) * 512));
    rig.Surface.ScrollMax = 1000;
    rig.Handler.Set_Scale(c.scale);
    rig.Handler.Set_Drive(&drive);
    rig.Surface.Set_Scroll_Position(c.scroll);
    EXPECT_EQ(rig.Handler.Scaled_Width(), c.W);
    EXPECT_EQ(rig.Handler.Scaled_Height(), c.H);
    EXPECT_EQ(rig.Handler.Displayable_Points_Count(), c.W * c.H);
    EXPECT_EQ(rig.Handler.TopLeft_Point(), c.top_left);
    EXPECT_EQ(rig.Handler.RightBottom_Point(), c.right_bottom);
    EXPECT_EQ(rig.Surface.ScrollEnabled, c.scroll_enabled);
    if (c.W == 0) continue;  // the bar is not adjusted without a column
    if (c.W * c.H >= c.sectors) {
      EXPECT_EQ(rig.Surface.ScrollPosition, 0);
    } else {
      EXPECT_EQ(rig.Surface.ScrollMax, c.scroll_max);
    }
    EXPECT_EQ(rig.Surface.ScrollLargeStep, c.large_step);
  }
}

TEST(PbHdlGeometry, PercentagesFollowTheVisibleShare) {
  TMapRig rig(30, 10);
  TMemoryDrive small(std::vector<uint8_t>(100 * 512));
  rig.Handler.Set_Drive(&small);
  EXPECT_EQ(rig.Handler.Percentage_Seen(), 100.0) << "capped when everything fits";
  EXPECT_EQ(rig.Handler.From_Percentage_Seen(), 0.0);

  TMemoryDrive drive(std::vector<uint8_t>(1200 * 512));
  rig.Handler.Set_Drive(&drive);
  rig.Surface.Set_Scroll_Position(10);
  EXPECT_DOUBLE_EQ(rig.Handler.Percentage_Seen(), 25.0);
  EXPECT_DOUBLE_EQ(rig.Handler.From_Percentage_Seen(), 25.0);
}

TEST(PbHdlGeometry, LastScrollPositionShowsTheLastSector) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(Filled_Sectors(1000));
  rig.Handler.Set_Drive(&drive);
  rig.Surface.Set_Scroll_Position(rig.Surface.ScrollMax);
  rig.Handler.Repaint();
  EXPECT_EQ(rig.Handler.RightBottom_Point(), 999);
  // The last row holds sectors 990..999 in columns 0..9.
  EXPECT_EQ(rig.Handler.XY_to_Sector(9, 9), 999);
  EXPECT_EQ(rig.Handler.XY_to_Sector(10, 9), -1);
  EXPECT_EQ(rig.Handler.XY_to_Sector(0, 0), 720);
  EXPECT_EQ(rig.Surface.LabelClipping, "Sectors 720 to 999 (72-102%)");
  ASSERT_EQ(rig.Surface.ShownSizes.back(), std::make_pair(30, 10));
}

struct XYCase {
  int64_t x, y, sector;
};

TEST(PbHdlGeometry, PixelToSector) {
  // 95 sectors on 10 x 10 points at scale 2 in a 21 x 20 box: the last row holds 5 points
  // and the box has one unused pixel column on the right.
  TMapRig rig(21, 20);
  rig.Handler.Set_Scale(2);
  TMemoryDrive drive(std::vector<uint8_t>(95 * 512));
  rig.Handler.Set_Drive(&drive);
  const XYCase cases[] = {
      {0, 0, 0},   {1, 1, 0},    {2, 0, 1},    {8, 18, 94},
      {9, 19, 94}, {10, 18, -1}, {19, 19, -1},  // past the last point of the partly filled last row
      {20, 0, 10},                              // the unused column belongs to the next row
      {0, 20, -1}, {-2, 0, -1},  {0, -3, -1},  {-1, 0, 0},  // division truncates toward zero
  };
  for (const XYCase& c : cases)
    EXPECT_EQ(rig.Handler.XY_to_Sector(c.x, c.y), c.sector) << c.x << "," << c.y;
  EXPECT_EQ(rig.Handler.XY_to_Sector(INT64_MAX, INT64_MAX), -1) << "no overflow";
}

TEST(PbHdlGeometry, SetScaleBelowOneOnlyBeeps) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(std::vector<uint8_t>(1000 * 512));
  rig.Handler.Set_Scale(3);
  rig.Handler.Set_Drive(&drive);
  const int shows = rig.Surface.RasterShows;
  const int fills = rig.Surface.ClientFills;
  const int64_t max = rig.Surface.ScrollMax;
  for (int bad : {0, -1}) {
    rig.Handler.Set_Scale(bad);
    EXPECT_EQ(rig.Handler.Get_Scale(), 3);
  }
  EXPECT_EQ(rig.Ui.Beeps, 2);
  EXPECT_EQ(rig.Surface.RasterShows, shows);
  EXPECT_EQ(rig.Surface.ClientFills, fills);
  EXPECT_EQ(rig.Surface.ScrollMax, max);
}

TEST(PbHdlGeometry, ZoomKeepsTheRelativeScrollPosition) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(std::vector<uint8_t>(3000 * 512));
  rig.Handler.Set_Drive(&drive);
  ASSERT_EQ(rig.Surface.ScrollMax, 90);  // 100 rows of 30
  rig.Surface.Set_Scroll_Position(45);
  rig.Handler.Set_Scale(2);  // 15 x 5 points: 200 rows, 195 that do not fit
  EXPECT_EQ(rig.Surface.ScrollMax, 195);
  EXPECT_EQ(rig.Surface.ScrollPosition, 97);
  EXPECT_EQ(rig.Surface.ScrollLargeStep, 4);
  // Repeated adjustments at the end do not creep away from it.
  rig.Surface.Set_Scroll_Position(195);
  for (int i = 0; i < 5; ++i) rig.Handler.Adjust_Scrollbar();
  EXPECT_EQ(rig.Surface.ScrollPosition, 195);
  EXPECT_EQ(rig.Handler.RightBottom_Point(), 2999);
}

TEST(PbHdlGeometry, TwoTerabyteQuestion) {
  struct Case {
    int64_t sectors;
    bool asked;
    int answer;
    int64_t points;  // expected PointsCount after Set_Drive
  };
  const Case cases[] = {
      {kTwoTB, false, 0, kTwoTB},  // end sector 4,294,967,294: fits exactly
      {kTwoTB + 1, true, mrOk, kTwoTB},
      {int64_t{1} << 40, true, mrOk, kTwoTB},
      {kTwoTB + 1, true, mrCancel, 1000},  // keeps the previous drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    TMapRig rig(30, 10);
    TZeroDrive previous(1000);
    rig.Handler.Set_Drive(&previous);
    TColors* previous_colors = rig.Handler.Get_Colors();
    const int shows = rig.Surface.RasterShows;
    TZeroDrive big(c.sectors);
    if (c.asked) rig.Ui.Answer(c.answer);
    EXPECT_EQ(c.answer != mrCancel, rig.Handler.Set_Drive(&big));
    ASSERT_EQ(rig.Ui.Messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(rig.Ui.Messages[0].Msg,
                "Drive is larger than 2 TB. Only the first 2 TB will be seen.");
      EXPECT_EQ(rig.Ui.Messages[0].Kind, TMsgDlgType::mtWarning);
      EXPECT_EQ(rig.Ui.Messages[0].Buttons, mbOK | mbCancel);
    }
    EXPECT_EQ(rig.Handler.Get_PointsCount(), c.points);
    if (c.answer == mrCancel) {
      EXPECT_EQ(rig.Handler.Get_Drive(), &previous);
      EXPECT_EQ(rig.Handler.Get_Colors(), previous_colors);
      EXPECT_EQ(rig.Surface.RasterShows, shows) << "nothing repainted";
    } else {
      EXPECT_EQ(rig.Handler.Get_Drive(), &big);
      EXPECT_NE(rig.Handler.Get_Colors(), nullptr);
    }
  }
}

// Maps larger than 2^31 points, scrolled to their end: positions, point numbers and labels stay
// exact. One column per row needs more rows than a 32-bit scroll bar could count.
TEST(PbHdlGeometry, ClippedDriveScrollsToItsLastSector) {
  struct Case {
    int width, height;
    int64_t scroll_max;
    int64_t last_x, last_y;
  };
  const Case cases[] = {
      {100, 50, 42949623, 94, 49},  // 42,949,673 rows of 100
      {1, 50, kTwoTB - 50, 0, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TMapRig rig(c.width, c.height);
    TZeroDrive drive(int64_t{1} << 33);
    rig.Ui.Answer(mrOk);
    rig.Handler.Set_Drive(&drive);
    ASSERT_EQ(rig.Handler.Get_PointsCount(), kTwoTB);
    ASSERT_EQ(rig.Surface.ScrollMax, c.scroll_max);
    rig.Surface.Set_Scroll_Position(c.scroll_max);
    rig.Handler.Repaint();
    EXPECT_EQ(rig.Handler.RightBottom_Point(), kTwoTB - 1);
    EXPECT_EQ(rig.Handler.XY_to_Sector(c.last_x, c.last_y), kTwoTB - 1);
    EXPECT_EQ(rig.Handler.XY_to_Sector(c.last_x + 1, c.last_y), -1);
    const int64_t top_left = c.scroll_max * c.width;
    EXPECT_EQ(rig.Handler.TopLeft_Point(), top_left);
    EXPECT_EQ(rig.Surface.LabelClipping,
              "Sectors " + std::to_string(top_left) + " to 4294967294 (100-100%)");
    EXPECT_GE(drive.LastRead, kTwoTB - 64) << "the painted sectors are the last ones";
  }
}

TEST(PbHdlGeometry, MiniatureSpreadsTheWholeDrive) {
  struct Case {
    int width, height;
    int64_t sectors, mimu;
    int64_t background_from;  // first point past the drive's end
  };
  const Case cases[] = {
      {30, 10, 1000, 4, 250},
      {30, 10, 300, 1, 300},
      {30, 10, 301, 2, 151},
      {30, 10, 100, 1, 100},  // fewer sectors than points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    TMapRig rig(c.width, c.height);
    TMemoryDrive drive(Filled_Sectors(c.sectors));
    rig.Handler.Set_View(vwMean);
    rig.Handler.Set_Drive(&drive);
    ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
    EXPECT_EQ(rig.Handler.Get_MiMu(), c.mimu);
    EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "Miniature Δ: " + std::to_string(c.mimu));
    EXPECT_FALSE(rig.Surface.ScrollEnabled);
    for (int64_t i = 0; i < c.width * c.height; ++i) {
      const int col = static_cast<int>(i % c.width);
      const int row = static_cast<int>(i / c.width);
      const TColor want =
          i < c.background_from ? Filled_Color(i * c.mimu, vwMean) : rig.Surface.BoxColor;
      ASSERT_EQ(rig.Point(col, row), want) << "point " << i;
      const int64_t sector = rig.Handler.XY_to_Sector(col, row);
      EXPECT_EQ(sector, i < c.background_from ? i * c.mimu : -1) << "point " << i;
    }
  }
}

TEST(PbHdlGeometry, MiniatureOfAClippedDriveReachesBeyondTheClip) {
  TMapRig rig(100, 50);
  TZeroDrive drive(int64_t{1} << 33);
  rig.Ui.Answer(mrOk);
  rig.Handler.Set_Drive(&drive);
  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  EXPECT_EQ(rig.Handler.Get_MiMu(), ((int64_t{1} << 33) - 1) / 5000 + 1);
  EXPECT_EQ(rig.Handler.Get_MiMu(), 1717987);
  EXPECT_EQ(drive.LastRead, 4999 * int64_t{1717987}) << "the last sample lies past 2 TB";
  EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "Miniature Δ: 1717987");

  // Zooming in the miniature recomputes the bar with the miniature's step...
  rig.Handler.Set_Scale(2);
  rig.Handler.Set_Scale(1);
  EXPECT_FALSE(rig.Surface.ScrollEnabled);
  // ...and the way back to normal mode restores the full range.
  rig.Handler.Switch_To_Normal();
  EXPECT_EQ(rig.Handler.Get_MiMu(), 1);
  EXPECT_TRUE(rig.Surface.ScrollEnabled);
  EXPECT_EQ(rig.Surface.ScrollMax, 42949623) << "the normal range is back";
  EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "");
}

TEST(PbHdlGeometry, IndicatorRoundsHalvesToEven) {
  // 6,400 sectors on 40 x 9 points, scrolled 5 rows: From 3.125 %, Seen 5.625 %. With an
  // 88-pixel frame (80 inside) the bar's offset is 2.5 and its height 4.5 pixels.
  TMapRig rig(40, 9);
  rig.Surface.FrameTop = 20;
  rig.Surface.FrameHeight = 88;
  TZeroDrive drive(6400);
  rig.Handler.Set_Drive(&drive);
  rig.Surface.Set_Scroll_Position(5);
  rig.Handler.Repaint();
  EXPECT_TRUE(rig.Surface.IndicatorVisible);
  EXPECT_EQ(rig.Surface.BarTop, 20 + 4 + 2);
  EXPECT_EQ(rig.Surface.BarHeight, 4);

  // A tiny share still shows one pixel.
  TZeroDrive big(1000000);
  rig.Handler.Set_Drive(&big);
  EXPECT_EQ(rig.Surface.BarHeight, 1);
}

TEST(PbHdlGeometry, ViewNamesAndSetView) {
  TMapRig rig;
  const char* names[] = {"Entropy", "Entropy diff", "Data type", "Mean", "Dom freq"};
  for (int v = 0; v < 5; ++v) {
    rig.Handler.Set_View(v);
    EXPECT_EQ(rig.Handler.View_Info(), names[v]);
  }
  const size_t legend_calls = rig.Surface.LegendCalls.size();
  rig.Handler.Set_View(4);
  EXPECT_EQ(rig.Surface.LegendCalls.size(), legend_calls) << "same view: nothing repainted";
  rig.Handler.Set_View(2);
  EXPECT_GT(rig.Surface.LegendCalls.size(), legend_calls);
}

}  // namespace
}  // namespace quarvel::testing
