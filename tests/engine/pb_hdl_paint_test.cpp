// Painting the map: the picture in both modes, labels, progress and cursor, colours, the
// legend, cancelling with Escape and repaints asked for while a paint runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

#include "engine/colors.h"
#include "engine/data_type_classes.h"
#include "engine/pb_hdl.h"
#include "foundation/exceptions.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

using Kind = TFakeMapSurface::TLegendCall::Kind;

// Built with no drive, the rig already shows the prompt text in the top-left corner. No raster has
// been shown and no busy period has started, so that prompt is the only output.
TEST(PbHdlPaint, WithoutDriveAsksForOne) {
  TMapRig rig;
  ASSERT_EQ(rig.Surface.DrawnTexts.size(), 1u);
  const auto& text = rig.Surface.DrawnTexts[0];
  EXPECT_EQ(text.Text, "Please select a drive...");
  EXPECT_EQ(text.Color, 0x808080u);
  EXPECT_EQ(text.Size, 24);
  EXPECT_EQ(text.X, 1);
  EXPECT_EQ(text.Y, 1);
  EXPECT_EQ(rig.Surface.LabelPixSec, "n/a");
  EXPECT_EQ(rig.Surface.LabelClipping, "(empty)");
  EXPECT_FALSE(rig.Surface.IndicatorVisible);
  EXPECT_EQ(rig.Surface.RasterShows, 0);
  EXPECT_EQ(rig.Surface.BusyStarts, 0);
}

// A drive without sectors is a drive all the same: the map says it has nothing to show and no
// label keeps the numbers of the drive shown before.
TEST(PbHdlPaint, DriveWithoutSectorsSaysSoAndClearsTheClipping) {
  TMapRig rig(30, 10);
  TMemoryDrive some(Filled_Sectors(100));
  rig.Handler.Set_Drive(&some);
  // At 30 x 10 points, 100 sectors fill the first 100 points, and the clipping label spans the
  // whole drive.
  ASSERT_EQ(rig.Surface.LabelClipping, "Sectors 0 to 99 (0-100%)");
  // The miniature is entered so that the delta label holds a value that the empty drive must then
  // clear. With 100 sectors on 300 points the delta is 1.
  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  ASSERT_EQ(rig.Surface.LabelSnapshotDelta, "Miniature Δ: 1");
  rig.Handler.Switch_To_Normal();
  // Cleared so that only the texts drawn for the new drive are counted.
  rig.Surface.DrawnTexts.clear();
  TMemoryDrive none(std::vector<uint8_t>(100));  // less than one sector
  rig.Handler.Set_Drive(&none);
  ASSERT_EQ(rig.Surface.DrawnTexts.size(), 1u);
  EXPECT_EQ(rig.Surface.DrawnTexts[0].Text, "This drive does not contain any sectors.");
  EXPECT_EQ(rig.Surface.LabelClipping, "(empty)");
  EXPECT_EQ(rig.Surface.LabelPixSec, "n/a");
  EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "");
  EXPECT_FALSE(rig.Surface.IndicatorVisible);
  // With no sectors to sample, the miniature is refused.
  EXPECT_FALSE(rig.Handler.Switch_To_Snapshot());
}

// One row of expectations: W is the grid width in points, 100 / scale rounded down. pix_sec is the
// label for that scale, scale × scale pixels per sector.
struct SmallMapCase {
  int scale;
  int64_t W;
  const char* pix_sec;
};

// Ten sectors on a map 100 pixels wide: one row of ten points, the rest of the row in the box's
// colour, the picture cut to that row.
TEST(PbHdlPaint, SmallDriveFillsOneRow) {
  // 100 / 3 leaves 33 points, so at scale 3 the picture is 99 pixels wide and one pixel column of
  // the box stays uncovered.
  const SmallMapCase cases[] = {{1, 100, "1/1"}, {2, 50, "4/1"}, {3, 33, "9/1"}};
  for (const SmallMapCase& c : cases) {
    SCOPED_TRACE(c.scale);
    TMapRig rig(100, 50);
    TMemoryDrive drive(Filled_Sectors(10));
    rig.Handler.Set_View(vwMean);
    rig.Handler.Set_Scale(c.scale);
    rig.Handler.Set_Drive(&drive);
    // The surface shows the handler's own bitmap: the address check below proves it is not a copy.
    const TRaster24& picture = *rig.Surface.Shown;
    EXPECT_EQ(&picture, &rig.Handler.Get_BitMap());
    EXPECT_EQ(picture.Width(), c.W * c.scale);
    // The picture is cut to the single grid row in use, which is scale pixels high.
    EXPECT_EQ(picture.Height(), c.scale);
    std::set<TColor> used;
    for (int col = 0; col < c.W; ++col) {
      const TColor want = col < 10 ? Filled_Color(col, vwMean) : rig.Surface.BoxColor;
      // Every pixel of the block, not only its corner.
      for (int dy = 0; dy < c.scale; ++dy)
        for (int dx = 0; dx < c.scale; ++dx)
          ASSERT_EQ(picture.Pixel(col * c.scale + dx, dy), want) << col;
      if (col < 10) used.insert(want);
    }
    // Fill_Byte gives sectors 0 to 9 ten different bytes, so each of their means, and each colour,
    // is distinct.
    EXPECT_EQ(used.size(), 10u) << "each sector its own colour";
    EXPECT_EQ(rig.Surface.LabelClipping, "Sectors 0 to 9 (0-100%)");
    EXPECT_EQ(rig.Surface.LabelPixSec, c.pix_sec);
    EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "");
    // Once the paint has ended, the progress bar is hidden and its last reported position was 100.
    // The busy depth is back to 0.
    EXPECT_FALSE(rig.Surface.ProgressVisible);
    EXPECT_EQ(rig.Surface.ProgressPositions.back(), 100);
    EXPECT_EQ(rig.Surface.BusyDepth, 0);
    EXPECT_TRUE(rig.Surface.IndicatorVisible);
    EXPECT_FALSE(rig.Surface.ScrollEnabled) << "nothing to scroll";
  }
}

TEST(PbHdlPaint, PictureStoresBlueGreenRed) {
  // An all-0xFF sector has mean 1: cell 255, pure red.
  TMapRig rig(4, 1);
  // Four sectors on a 4 x 1 box, one point each.
  TMemoryDrive drive(std::vector<uint8_t>(4 * 512, 0xFF));
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  const TRaster24& picture = rig.Handler.Get_BitMap();
  EXPECT_EQ(picture.Row(0)[0], 0);    // blue
  EXPECT_EQ(picture.Row(0)[1], 0);    // green
  EXPECT_EQ(picture.Row(0)[2], 255);  // red
  // 4 pixels of 3 bytes each give 12 bytes per row.
  EXPECT_EQ(picture.Bytes_Per_Row(), 12u);
}

TEST(PbHdlPaint, CellColoursFollowTheWavelengthRamp) {
  struct Case {
    uint8_t cell;
    uint8_t r, g, b;
  };
  // Cells 1 to 255 map onto the ramp at (cell - 1) / 254: cell 1 gives 0.0, cell 128 gives 127/254
  // = 0.5 and cell 255 gives 1.0. Cell 0 lies outside that mapping.
  const Case cases[] = {
      {1, 97, 0, 97}, {128, 129, 255, 0}, {255, 255, 0, 0}, {0, 255, 255, 255},  // unreadable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cell));
    const TColor color = TPbHdl::Cell_Color(c.cell);
    EXPECT_EQ(Red_Of(color), c.r);
    EXPECT_EQ(Green_Of(color), c.g);
    EXPECT_EQ(Blue_Of(color), c.b);
    if (c.cell != 0) {
      // Cell 0 is left out here, because (0 - 1) / 254 would be a negative ramp value and its
      // white is not a ramp colour.
      EXPECT_EQ(TPbHdl::Value_To_Color((c.cell - 1) / 254.0), color);
    }
  }
  // Outside [0, 1] the ramp holds its ends.
  EXPECT_EQ(TPbHdl::Value_To_Color(-0.5), RGB_Color(97, 0, 97));
  EXPECT_EQ(TPbHdl::Value_To_Color(7.0), RGB_Color(255, 0, 0));
  // Colour is stored red in the low byte.
  EXPECT_EQ(TPbHdl::Cell_Color(255), 0x0000FFu);
}

TEST(PbHdlPaint, UnreadableSectorIsWhiteInNormalModeAndBackgroundInMiniature) {
  // 128 sectors on 16 x 8 points. Sector 64 starts a read-ahead window and fails.
  TMapRig rig(16, 8);
  TMemoryDrive drive(Filled_Sectors(128));
  // Only sector 64 is marked to fail; its grid point is (0, 4) on the 16-wide grid.
  drive.Fail_Reads({64}, 0x17);
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  EXPECT_EQ(rig.Point(0, 4), kColorWhite);
  EXPECT_EQ(rig.Point(15, 3), Filled_Color(63, vwMean));

  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  // 128 sectors on 128 points give a delta of 1, so every miniature point samples exactly the
  // sector of the same point in the normal map.
  EXPECT_EQ(rig.Handler.Get_MiMu(), 1);
  EXPECT_EQ(rig.Point(0, 4), rig.Surface.BoxColor);
  EXPECT_EQ(rig.Point(1, 4), Filled_Color(65, vwMean)) << "read one by one, not by window";
  EXPECT_EQ(rig.Point(15, 3), Filled_Color(63, vwMean));
}

// In the entropy-difference view the miniature paints nothing but the box colour. 1000 sectors on
// 300 points give a delta of 1000 / 300 rounded up, 4.
TEST(PbHdlPaint, MiniatureOfEntropyDiffIsAllBackground) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(Filled_Sectors(1000));
  rig.Handler.Set_View(vwEntropyDiff);
  rig.Handler.Set_Drive(&drive);
  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  const TRaster24& picture = *rig.Surface.Shown;
  ASSERT_EQ(picture.Height(), 10) << "the miniature is not cut";
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) ASSERT_EQ(picture.Pixel(x, y), rig.Surface.BoxColor);
  EXPECT_EQ(rig.Surface.LabelSnapshotDelta, "Miniature Δ: 4");
  // The last point's sample, 299 x 4 = 1196, lies past the drive's end: the clipping ends at
  // the last sector there is.
  EXPECT_EQ(rig.Surface.LabelClipping, "Sectors 0 to 999 (0-100%)");
  // The label depends only on the scale, 1 × 1 pixels per sector, not on the delta.
  EXPECT_EQ(rig.Surface.LabelPixSec, "1/1");
}

TEST(PbHdlPaint, MiniatureLetsEventsRunAndLeavesTheCacheAlone) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(Filled_Sectors(1000));
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  // Sector 8's cell was stored by the normal paint. It is read now so the check after the
  // miniature can show that the miniature did not overwrite it.
  const uint8_t cached = rig.Handler.Get_Colors()->Get_Cache().Get_Item(8, vwMean);
  const int before = rig.Ui.ProcessMessagesCalls;
  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  // 300 is the 30 × 10 points of the box.
  EXPECT_EQ(rig.Ui.ProcessMessagesCalls - before, 300) << "once per point";
  // Sector 400 lies outside what the normal paint showed; the miniature sampled it but did not
  // store it.
  EXPECT_EQ(rig.Handler.Get_Colors()->Get_Cache().Get_Item(400, vwMean), 0);
  EXPECT_EQ(rig.Handler.Get_Colors()->Get_Cache().Get_Item(8, vwMean), cached);
}

// While the update level is raised, Repaint shows nothing, yet an explicit miniature paint still
// shows.
TEST(PbHdlPaint, UpdateLevelSuppressesOnlyNormalPainting) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(Filled_Sectors(1000));
  rig.Handler.Set_Drive(&drive);
  const int shows = rig.Surface.RasterShows;
  rig.Handler.Begin_Update();
  rig.Handler.Repaint();
  EXPECT_EQ(rig.Surface.RasterShows, shows);
  rig.Handler.Paint_SnapShot();
  EXPECT_EQ(rig.Surface.RasterShows, shows + 1);
  // End_Update and Paint_Normal together add exactly one show.
  rig.Handler.End_Update();
  rig.Handler.Paint_Normal();
  EXPECT_EQ(rig.Surface.RasterShows, shows + 2);
}

TEST(PbHdlPaint, InvalidViewRaisesAndStillRestoresTheControls) {
  TMapRig rig(30, 10);
  TMemoryDrive drive(Filled_Sectors(100));
  rig.Handler.Set_Drive(&drive);
  try {
    // View 5 lies outside the views the handler accepts.
    rig.Handler.Set_View(5);
    FAIL() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_STREQ(e.what(), "Invalid view: 5");
  }
  // Even though the paint raised, the progress bar is hidden again and the busy depth is back to
  // 0.
  EXPECT_FALSE(rig.Surface.ProgressVisible);
  EXPECT_EQ(rig.Surface.BusyDepth, 0);
  // After the failed Set_View, asking for a point's colour raises the same exception type.
  EXPECT_THROW(rig.Handler.Get_Point_Color(0), ENotifyException);
  // The failed paint left nothing behind that blocks the next one.
  const int shows = rig.Surface.RasterShows;
  rig.Handler.Set_View(vwMean);
  EXPECT_EQ(rig.Surface.RasterShows, shows + 1);
  EXPECT_EQ(rig.Handler.Get_Point_Color(7), Filled_Color(7, vwMean));
  // The raw value is the cell TColors returns for that sector in the current view.
  EXPECT_EQ(rig.Handler.Get_Point_Raw(7), rig.Handler.Get_Colors()->Get_Item(7, vwMean));
}

// --- legend ---

TEST(PbHdlLegend, DataTypeViewListsTheClasses) {
  TMapRig rig;
  // Legend calls made while the rig was built are dropped, so only the new view's legend is seen.
  rig.Surface.LegendCalls.clear();
  rig.Handler.Set_View(vwDataType);
  EXPECT_EQ(
      rig.Surface.Legend_Captions(),
      (std::vector<std::string>{"unused", "error", "dir", "dir+", "file", "boot", "idx", "mft"}));
  const auto squares = rig.Surface.Legend_Calls(Kind::Square);
  ASSERT_EQ(squares.size(), 8u);
  const double values[] = {0.3, 0.2, 0.61, 0.4, 0.76, 0.8};
  // The first two squares are fixed colours, the box colour for unused and white for error. The
  // other six take ramp colours at the listed values.
  EXPECT_EQ(squares[0].Color, rig.Surface.BoxColor);
  EXPECT_EQ(squares[1].Color, kColorWhite);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(squares[i + 2].Color, TPbHdl::Value_To_Color(values[i]));
  // Square L x L, caption 2 pixels on, next square 10 pixels after the caption.
  const int L = rig.Surface.LegendHeight;
  EXPECT_EQ(squares[0].X0, 0);
  EXPECT_EQ(squares[0].X1, L);
  EXPECT_EQ(squares[0].Y1, L);
  // The fake surface measures 6 pixels per character, so the six-letter caption "unused" takes 36
  // pixels.
  EXPECT_EQ(squares[1].X0, L + 2 + 6 * 6 + 10);
  // The data-type legend draws squares only: no ramp lines and a single background fill.
  EXPECT_TRUE(rig.Surface.Legend_Calls(Kind::Line).empty());
  ASSERT_EQ(rig.Surface.Legend_Calls(Kind::Fill).size(), 1u);
}

TEST(PbHdlLegend, OtherViewsShowTheRamp) {
  for (int view : {vwEntropy, vwEntropyDiff, vwMean, vwDominantFrequency}) {
    SCOPED_TRACE(view);
    TMapRig rig;
    // The data-type legend is painted first, so switching to each view has to replace it.
    rig.Handler.Set_View(vwDataType);
    rig.Surface.LegendCalls.clear();
    rig.Handler.Set_View(view);
    EXPECT_EQ(rig.Surface.Legend_Captions(), (std::vector<std::string>{"unused", "error"}));
    // Two entries: 12 + 2 + 36 + 10 and 12 + 2 + 30 + 10 pixels; the ramp fills the rest.
    const int left = 114;
    const int width = rig.Surface.LegendWidth;
    const auto lines = rig.Surface.Legend_Calls(Kind::Line);
    // The ramp draws one vertical line per pixel column, from column 114 up to the last column.
    ASSERT_EQ(lines.size(), static_cast<size_t>(width - left));
    EXPECT_EQ(lines.front().X0, left);
    EXPECT_EQ(lines.front().Color, RGB_Color(97, 0, 97));
    EXPECT_EQ(lines.back().X0, width - 1);
    EXPECT_EQ(lines.back().Color, RGB_Color(255, 0, 0));
    // The expected value is the column index divided by the last index, 142 of 285, which holds
    // for a legend 400 pixels wide.
    EXPECT_EQ(lines[(width - left - 1) / 2 + 0].Color, TPbHdl::Value_To_Color(142.0 / 285.0));
    std::vector<std::tuple<std::string, int, TColor>> marks;
    for (const auto& t : rig.Surface.Legend_Calls(Kind::Text))
      if (t.Transparent) marks.emplace_back(t.Text, t.X0, t.Color);
    // Each mark is three characters, 18 pixels. "1.0" ends one pixel before the right edge, and
    // "0.5" is centred on the ramp by moving back half its width.
    const int mid = left + (width - left) / 2 - 9;
    EXPECT_EQ(marks, (std::vector<std::tuple<std::string, int, TColor>>{
                         {"0.0", left, kColorWhite},
                         {"1.0", width - 18 - 1, kColorWhite},
                         {"0.5", mid, kColorBlack}}));
  }
}

// A legend one pixel wide draws nothing at all, not even the background.
TEST(PbHdlLegend, NarrowBoxesDrawNothingOrAOneColumnRamp) {
  TMapRig rig;
  rig.Surface.LegendWidth = 1;
  rig.Surface.LegendCalls.clear();
  rig.Handler.Paint_Legend();
  EXPECT_TRUE(rig.Surface.LegendCalls.empty());
  // 114 pixels for the two entries plus one column for the ramp.
  rig.Surface.LegendWidth = 115;  // one column left for the ramp
  rig.Handler.Paint_Legend();
  const auto lines = rig.Surface.Legend_Calls(Kind::Line);
  ASSERT_EQ(lines.size(), 1u);
  // The single column takes the ramp's low end.
  EXPECT_EQ(lines[0].Color, RGB_Color(97, 0, 97));
}

// --- cancelling ---

TEST(PbHdlPaint, EscapeIsCheckedOncePerRow) {
  // 50 sectors on 10 x 5 points; Escape is down at the start of every row, and the user says No.
  TMapRig rig(10, 5);
  TMemoryDrive drive(Filled_Sectors(50));
  // Five pressed-and-released pairs, each answered No, give exactly five questions. Every row
  // keeps painting, so all 5 rows stay in the picture.
  for (int row = 0; row < 5; ++row) {
    rig.Ui.Press_Escape(true);
    rig.Ui.Press_Escape(false);  // released
    rig.Ui.Answer(mrNo);
  }
  rig.Handler.Set_Drive(&drive);
  EXPECT_EQ(rig.Ui.Messages.size(), 5u);
  EXPECT_EQ(rig.Ui.Messages[0].Msg, "Do you want to cancel?");
  EXPECT_EQ(rig.Surface.Shown->Height(), 5);
}

TEST(PbHdlPaint, CancelEndsThePictureAtTheRowReached) {
  struct Case {
    int scale;
    bool snapshot;
  };
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{1, true}}) {
    // The trace value tells the three cases apart as 10, 20 and 11.
    SCOPED_TRACE(c.scale * 10 + c.snapshot);
    // The box grows with the scale, so the grid stays 10 x 5 points, one sector each.
    TMapRig rig(10 * c.scale, 5 * c.scale);
    TMemoryDrive drive(Filled_Sectors(50));
    rig.Handler.Set_View(vwMean);
    rig.Handler.Set_Scale(c.scale);
    rig.Handler.Set_Drive(&drive);
    if (c.snapshot) {
      ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
    }
    // Rows 0 and 1 pass; Escape at row 2, and the user cancels.
    rig.Ui.Press_Escape(false);
    rig.Ui.Press_Escape(false);
    rig.Ui.Press_Escape(true);
    rig.Ui.Answer(mrYes);
    rig.Handler.Repaint();
    ASSERT_EQ(rig.Ui.Messages.size(), 1u);
    const TRaster24& picture = *rig.Surface.Shown;
    // A normal paint is cut after row 2, the row that was reached. The miniature keeps its full
    // height, with the points it did not reach left in the box colour.
    EXPECT_EQ(picture.Height(), (c.snapshot ? 5 : 3) * c.scale);
    // Row 1 was finished, so its last point shows sector 19.
    EXPECT_EQ(rig.Point(9, 1), Filled_Color(19, vwMean));
    EXPECT_EQ(rig.Point(0, 2), Filled_Color(20, vwMean)) << "the point that asked is painted";
    for (int col = 1; col < 10; ++col) EXPECT_EQ(rig.Point(col, 2), rig.Surface.BoxColor) << col;
    if (c.snapshot) {
      EXPECT_EQ(rig.Point(5, 4), rig.Surface.BoxColor) << "not reached";
    }
    // The clipping still covers the whole drive, even though the paint was cancelled.
    EXPECT_EQ(rig.Surface.LabelClipping, "Sectors 0 to 49 (0-100%)");
    EXPECT_FALSE(rig.Surface.ProgressVisible);
    EXPECT_EQ(rig.Surface.BusyDepth, 0);
  }
}

// --- repaints while painting ---

// A user whose queued events ask the handler for something while it paints.
class TBusyUser : public TScriptedInteraction {
 public:
  // The base class handles its scripted events first. OnEvents then runs as though a queued event
  // had reached the handler in the middle of a paint.
  void Process_Messages() override {
    TScriptedInteraction::Process_Messages();
    if (OnEvents) OnEvents();
  }
  std::function<void()> OnEvents;
};

// Ui is declared before Handler, so the scripted user exists when the handler is built and paints
// for the first time.
struct TBusyRig {
  explicit TBusyRig(int Width = 30, int Height = 10) : Surface(Width, Height), Handler(Surface) {}
  TBusyUser Ui;
  TFakeMapSurface Surface;
  TPbHdl Handler;
};

TEST(PbHdlRepaint, RequestsDuringAMiniatureRunOnceAfterIt) {
  TBusyRig rig;
  TMemoryDrive drive(Filled_Sectors(1000));
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  int requests = 0;
  bool saw_painting = false;
  // Events run once per miniature point. The first 20 of them ask for a repaint, and the check
  // records whether a paint was in progress then.
  rig.Ui.OnEvents = [&] {
    saw_painting = saw_painting || rig.Handler.Is_Painting();
    if (requests < 20) {
      ++requests;
      rig.Handler.Repaint();
    }
  };
  const int starts = rig.Surface.BusyStarts;
  ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
  EXPECT_TRUE(saw_painting);
  EXPECT_EQ(requests, 20);
  // MaxBusyDepth 1 means no paint ever began inside another. The 20 requests are merged into a
  // single paint after the running one.
  EXPECT_EQ(rig.Surface.MaxBusyDepth, 1) << "a paint started inside a paint";
  EXPECT_EQ(rig.Surface.BusyStarts - starts, 2) << "the running paint and one deferred";
  EXPECT_FALSE(rig.Handler.Is_Painting());
}

TEST(PbHdlRepaint, ChangesDuringAPaintArePaintedAfterIt) {
  struct Case {
    const char* name;
    std::function<void(TPbHdl&, TLowLevelDrive&)> change;
    int start_scale, scale, view;
    int64_t mimu;
    bool snapshot;
  };
  // 1,000 sectors on a 30 x 12 box: 360 points at scale 1, 90 at scale 2, 40 at scale 3.
  const Case cases[] = {
      {"zoom", [](TPbHdl& h, TLowLevelDrive&) { h.Set_Scale(2); }, 1, 2, vwMean, 12, true},
      {"zoom back to 1", [](TPbHdl& h, TLowLevelDrive&) { h.Set_Scale(1); }, 3, 1, vwMean, 3, true},
      {"view", [](TPbHdl& h, TLowLevelDrive&) { h.Set_View(vwEntropy); }, 3, 3, vwEntropy, 25,
       true},
      {"back to normal", [](TPbHdl& h, TLowLevelDrive&) { h.Switch_To_Normal(); }, 3, 3, vwMean, 1,
       false},
      {"another drive", [](TPbHdl& h, TLowLevelDrive& d) { h.Set_Drive(&d); }, 3, 3, vwMean, 1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBusyRig rig(30, 12);
    TMemoryDrive drive(Filled_Sectors(1000));
    TMemoryDrive other(Filled_Sectors(40));
    rig.Handler.Set_View(vwMean);
    rig.Handler.Set_Scale(c.start_scale);
    rig.Handler.Set_Drive(&drive);
    ASSERT_TRUE(rig.Handler.Switch_To_Snapshot());
    bool changed = false;
    // Only the first event makes the change, so each case changes its setting exactly once.
    rig.Ui.OnEvents = [&] {
      if (changed) return;
      changed = true;
      c.change(rig.Handler, other);
    };
    // In the miniature, events run once per point, so the change lands while this paint is still
    // in progress.
    rig.Handler.Repaint();
    rig.Ui.OnEvents = nullptr;
    EXPECT_EQ(rig.Surface.MaxBusyDepth, 1);
    EXPECT_EQ(rig.Handler.Is_Snapshot(), c.snapshot);
    EXPECT_EQ(rig.Handler.Get_MiMu(), c.mimu);
    const TRaster24& picture = *rig.Surface.Shown;
    // Points per row: 30, 15 or 10 for scales 1, 2 and 3.
    const int64_t W = 30 / c.scale;
    EXPECT_EQ(picture.Width(), W * c.scale);
    // The last paint shows the state the change left: sample sector i * MiMu at point i.
    TLowLevelDrive* shown_drive = rig.Handler.Get_Drive();
    const int64_t shown_sectors = shown_drive->Total_Sectors();
    for (int64_t i = 0; i < W; ++i) {
      const int64_t s = i * c.mimu;
      // A sample past the drive's end paints the box colour.
      const TColor want = s < shown_sectors ? Filled_Color(s, c.view) : rig.Surface.BoxColor;
      ASSERT_EQ(picture.Pixel(static_cast<int>(i * c.scale), 0), want) << i;
    }
  }
}

TEST(PbHdlRepaint, NewDriveDuringANormalPaintKeepsTheOldSourceUntilItEnds) {
  // Escape during the first row lets events run: they set another drive. The running paint
  // finishes with the old source (which must still exist), then the new drive is painted.
  TBusyRig rig(10, 5);
  TMemoryDrive drive(Filled_Sectors(50));
  TMemoryDrive other(Filled_Sectors(7));
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  bool changed = false;
  rig.Ui.OnEvents = [&] {
    if (changed) return;
    changed = true;
    rig.Handler.Set_Drive(&other);
  };
  // Escape is down at the first row's check. Asking the question lets events run, and the answer
  // No lets the old paint go on.
  rig.Ui.Press_Escape(true);
  rig.Ui.Answer(mrNo);
  const int shows = rig.Surface.RasterShows;
  rig.Handler.Repaint();
  EXPECT_TRUE(changed);
  EXPECT_EQ(rig.Surface.MaxBusyDepth, 1);
  // Two shows: the old paint finishing, then the paint of the new drive.
  EXPECT_EQ(rig.Surface.RasterShows - shows, 2);
  EXPECT_EQ(rig.Handler.Get_Drive(), &other);
  // Seven sectors fit in one row of the 10-wide grid, so the picture is one pixel high.
  EXPECT_EQ(rig.Surface.Shown->Height(), 1);
  EXPECT_EQ(rig.Surface.LabelClipping, "Sectors 0 to 6 (0-100%)");
}

TEST(PbHdlPaint, AnalyzeWholeDriveRepaintsFromTheFilledCache) {
  TMapRig rig(10, 2);
  TMemoryDrive drive(Filled_Sectors(100));
  // With no drive set, the run changes nothing, and the later checks count only from the next one.
  rig.Handler.Analyze_Whole_Drive(1u << vwMean);  // no drive: nothing happens
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  const int shows = rig.Surface.RasterShows;
  rig.Handler.Analyze_Whole_Drive(1u << vwMean);
  // The update level is back to 0 once the run is done.
  EXPECT_EQ(rig.Handler.Get_UpdateLevel(), 0);
  EXPECT_EQ(rig.Surface.RasterShows, shows + 1);
  // The 10 x 2 box shows only sectors 0 to 19, so sector 99's cell can come only from the
  // whole-drive run. Its value matches the view computed straight from that sector's bytes.
  EXPECT_EQ(rig.Handler.Get_Colors()->Get_Cache().Get_Item(99, vwMean),
            View_Value_Of_Buffer(vwMean, drive.Bytes().data() + 99 * 512));
}

TEST(PbHdlPaint, DataFileRoundTrip) {
  // The data file goes under the test framework's temporary directory and is removed after the
  // round trip.
  const std::string path = ::testing::TempDir() + "pb_hdl_round_trip.qvd";
  TMapRig rig(10, 2);
  TMemoryDrive drive(Filled_Sectors(100));
  rig.Handler.Set_View(vwMean);
  rig.Handler.Set_Drive(&drive);
  rig.Handler.Analyze_Whole_Drive(1u << vwMean);
  rig.Handler.Save_Data(path);
  rig.Handler.Set_Drive(&drive);  // a fresh source: only the 20 visible sectors are known
  // Sector 50 is outside the 20 visible points, so its cell is 0 until the data is loaded.
  EXPECT_EQ(rig.Handler.Get_Colors()->Get_Cache().Get_Item(50, vwMean), 0);
  rig.Handler.Load_Data(path);  // same drive: no question
  EXPECT_EQ(rig.Handler.Get_Colors()->Get_Cache().Get_Item(50, vwMean),
            View_Value_Of_Buffer(vwMean, drive.Bytes().data() + 50 * 512));
  // The file is deleted before the drive-less rig below makes its attempts.
  std::remove(path.c_str());

  // With no drive, both saving and loading raise an assertion failure.
  TMapRig empty;
  EXPECT_THROW(empty.Handler.Save_Data(path), EAssertionFailed);
  EXPECT_THROW(empty.Handler.Load_Data(path), EAssertionFailed);
}

}  // namespace
}  // namespace quarvel::testing
