// Painting the map into the handler's raster: normal mode (values through the data source and
// its cache) and miniature mode (one sector read and evaluated per point), the colour ramp, and
// the guard that keeps a repaint from starting on top of a running one.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/evaluation_monitor.h"
#include "engine/pb_hdl.h"
#include "engine/point_evaluation.h"
#include "engine/sector_statistics.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/machine_resources.h"
#include "foundation/notify.h"
#include "foundation/progress.h"
#include "foundation/user_interaction.h"

namespace quarvel {

namespace {

// Rounds to the nearest integer, halves to even (the default floating-point mode).
int64_t Round_Even(double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

uint8_t Channel(double factor, double intensity) {
  if (factor == 0.0) return 0;
  const double v = std::nearbyint(std::pow(factor * intensity, 0.8) * 255.0);
  if (!(v >= 0.0 && v <= 255.0)) throw ERangeError("Range check error");
  return static_cast<uint8_t>(v);
}

// Where i stands between Lo and Hi, in percent.
int Progress_Percent(int64_t i, int64_t Lo, int64_t Hi) {
  if (i >= Hi) return 100;
  if (i <= Lo) return 0;
  return static_cast<int>(
      Round_Even(static_cast<double>(i - Lo) / static_cast<double>(Hi - Lo) * 100.0));
}

// The busy cursor for the length of a paint, restored however the paint ends.
class TBusyCursor {
 public:
  explicit TBusyCursor(TMapSurface& Surface) : fSurface(Surface) { fSurface.Set_Busy_Cursor(true); }
  ~TBusyCursor() { fSurface.Set_Busy_Cursor(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TMapSurface& fSurface;
};

// The progress bar while points are painted; hidden however the paint ends. Passes a position
// on only when it changes, so a point costs no call into the widget.
class TPaintProgress {
 public:
  explicit TPaintProgress(TMapSurface& Surface) : fSurface(Surface) {
    fSurface.Set_Progress_Visible(true);
  }
  ~TPaintProgress() { fSurface.Set_Progress_Visible(false); }
  TPaintProgress(const TPaintProgress&) = delete;
  TPaintProgress& operator=(const TPaintProgress&) = delete;

  void Set(int Percent) {
    if (Percent == fShown) return;
    fShown = Percent;
    fSurface.Set_Progress_Position(Percent);
  }

 private:
  TMapSurface& fSurface;
  int fShown = -1;
};

// The progress bar and the Escape key while the points of a paint are evaluated ahead of it:
// the same question a paint asks once per row, asked every few milliseconds.
class TPointMonitor : public TEvaluationMonitor {
 public:
  TPointMonitor(TPaintProgress& Progress, int64_t First, int64_t Last)
      : fProgress(Progress), fFirst(First), fLast(Last) {}
  bool Before_Sector(int64_t) override { return true; }
  bool Poll(int64_t Point) override {
    if (Escape_Pressed("", true)) return false;
    fProgress.Set(Progress_Percent(Point, fFirst, fLast));
    return true;
  }

 private:
  TPaintProgress& fProgress;
  int64_t fFirst;
  int64_t fLast;
};

}  // namespace

// --- colours ---

TColor TPbHdl::Value_To_Color(double x) {
  if (std::isnan(x)) x = 0.0;
  const double w = std::clamp(380.0 + 320.0 * x, 380.0, 700.0);
  const auto t = static_cast<int>(w);
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  if (t >= 380 && t < 440) {
    r = -(w - 440.0) / 60.0;
    b = 1.0;
  } else if (t >= 440 && t < 490) {
    g = (w - 440.0) / 50.0;
    b = 1.0;
  } else if (t >= 490 && t < 510) {
    g = 1.0;
    b = -(w - 510.0) / 20.0;
  } else if (t >= 510 && t < 580) {
    r = (w - 510.0) / 70.0;
    g = 1.0;
  } else if (t >= 580 && t < 645) {
    r = 1.0;
    g = -(w - 645.0) / 65.0;
  } else if (t >= 645 && t <= 780) {
    r = 1.0;
  }
  double f = 0.0;
  if (t >= 380 && t < 420)
    f = 0.3 + 0.7 * (w - 380.0) / 40.0;
  else if (t >= 420 && t <= 700)
    f = 1.0;
  else if (t > 700 && t <= 780)
    f = 0.3 + 0.7 * (780.0 - w) / 80.0;
  return RGB_Color(Channel(r, f), Channel(g, f), Channel(b, f));
}

const std::array<TColor, 256>& TPbHdl::Cell_Colors() {
  // The ramp costs a few powers per colour; a paint looks each cell up instead.
  static const std::array<TColor, 256> table = [] {
    std::array<TColor, 256> t{};
    t[0] = kColorWhite;
    for (int c = 1; c < 256; ++c) t[static_cast<size_t>(c)] = Value_To_Color((c - 1) / 254.0);
    return t;
  }();
  return table;
}

void TPbHdl::Check_View(int View) const {
  if (View < 0 || View >= kViews) Raise_Notify_Fmt("Invalid view: %d", {View});
}

TColor TPbHdl::Get_Point_Color(int64_t Index) {
  Check_View(fView);
  if (!Colors) return kColorWhite;
  return Cell_Color(Colors->Get_Item(PointOffset + Index, fView));
}

// --- points ---

bool TPbHdl::Put_Point(TRaster24& MemBitMap, int64_t x, int64_t y, TColor Color, int64_t& LastY,
                       uint8_t*& Row) {
  return Put_Point_Scaled(fScale, MemBitMap, x, y, Color, LastY, Row);
}

bool TPbHdl::Put_Point_Scaled(int Scale, TRaster24& MemBitMap, int64_t x, int64_t y, TColor Color,
                              int64_t& LastY, uint8_t*& Row) {
  bool go_on = true;
  if (y != LastY) {
    LastY = y;
    if (Escape_Pressed("", true)) go_on = false;
    if (Scale == 1)
      Row = y >= 0 && y < MemBitMap.Height() ? MemBitMap.Row(static_cast<int>(y)) : nullptr;
  }
  if (Scale == 1) {
    if (Row && x >= 0 && x < MemBitMap.Width()) TRaster24::Put_Pixel(Row, x, Color);
  } else {
    MemBitMap.Fill_Rect(x * Scale, y * Scale, (x + 1) * Scale, (y + 1) * Scale, Color);
  }
  return go_on;
}

void TPbHdl::New_BitMap(int64_t W, int64_t H, int Scale, TColor Background) {
  BitMap.Set_Size(static_cast<int>(W * Scale), static_cast<int>(H * Scale));
  // A cancelled miniature shows the picture uncut; what it did not reach is background.
  BitMap.Fill(Background);
}

void TPbHdl::Fill_Row_Rest(int Scale, int64_t FromCol, int64_t Row, int64_t W, TColor Background,
                           int64_t& LastY, uint8_t*& RowPtr) {
  for (int64_t col = FromCol; col < W; ++col)
    Put_Point_Scaled(Scale, BitMap, col, Row, Background, LastY, RowPtr);
}

void TPbHdl::Place_Indicator() {
  const double h = Surface->Indicator_Frame_Height() - 8;
  // Pixels, rounded halves to even; kept well inside int whatever the shares are.
  const auto pixels = [](double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
  };
  const int top = Surface->Indicator_Frame_Top() + 4 + pixels(From_Percentage_Seen() * h / 100.0);
  const int height = std::max(pixels(Percentage_Seen() * h / 100.0), 1);
  Surface->Set_Indicator_Bar(top, height);
  Surface->Set_Indicator_Visible(true);
}

void TPbHdl::Finish_Labels(int64_t TL, int64_t BR) {
  const double from = From_Percentage_Seen();
  Surface->Set_Label(TMapLabel::Clipping, Format("Sectors %d to %d (%.0n-%.0n%%)",
                                                 {TL * MiMu + PointOffset, Last_Shown_Sector(BR),
                                                  from, from + Percentage_Seen()}));
  Place_Indicator();
  Surface->Set_Label(TMapLabel::PixSec,
                     Format("%d/%d", {static_cast<int64_t>(fScale) * fScale, 1}));
}

// --- the paint routines ---

void TPbHdl::Paint_Normal() {
  Run_Paint(&TPbHdl::Paint_Normal_Body);
}

void TPbHdl::Paint_SnapShot() {
  Run_Paint(&TPbHdl::Paint_SnapShot_Body);
}

void TPbHdl::Run_Paint(void (TPbHdl::*Body)()) {
  if (fPainting) {
    fRepaintPending = true;
    return;
  }
  fPainting = true;
  struct TPaintEnd {
    TPbHdl& h;
    ~TPaintEnd() {
      h.fPainting = false;
      h.fRepaintPending = false;
      h.fRetiredColors.reset();
    }
  } paint_end{*this};
  (this->*Body)();
  fRetiredColors.reset();
  // However many requests came in meanwhile, one paint with the state they left satisfies them.
  while (fRepaintPending) {
    fRepaintPending = false;
    (this->*(Is_Snapshot() ? &TPbHdl::Paint_SnapShot_Body : &TPbHdl::Paint_Normal_Body))();
    fRetiredColors.reset();
  }
}

void TPbHdl::Paint_Normal_Body() {
  if (UpdateLevel > 0) return;
  if (PointsCount == 0) {
    Surface->Set_Indicator_Visible(false);
    fShownMap = {};
    Surface->Set_Label(TMapLabel::PixSec, "n/a");
    // Nothing is shown, so no clipping either: not the numbers of a drive shown before.
    Surface->Set_Label(TMapLabel::Clipping, kNoClipping);
    Surface->Set_Label(TMapLabel::SnapshotDelta, "");
    // A drive without sectors is chosen all the same; asking to select one would mislead.
    Surface->Draw_Text(1, 1, Drive ? kEmptyDriveText : kNoDriveText, kColorGray, 24);
    return;
  }
  TBusyCursor busy(*Surface);
  Surface->Set_Indicator_Visible(true);
  // Back from a miniature, the bar scrolls again, as far as there is anything to scroll.
  Surface->Set_Scroll_Enabled(Displayable_Points_Count() < PointsCount);

  // Everything the loop needs is taken now: events run inside it may change the handler, and
  // what they change is painted by the repaint they ask for once this one is done.
  const int scale = fScale;
  const int64_t W = Scaled_Width();
  const int64_t H = Scaled_Height();
  const TColor background = Surface->Paintbox_Color();
  TColors* colors = Colors.get();
  const int view = fView;
  const int64_t step = MiMu;
  const int64_t offset = PointOffset;
  const TPaintKey key{scale, W, H, background, colors, view, step, offset, fEpoch};
  const int64_t TL = TopLeft_Point();
  const int64_t BR = RightBottom_Point();
  // After a scroll by a few rows only the rows that came into view are painted; the others are
  // moved, and hold the same pixels a full paint would give them.
  const int64_t shift = Rows_To_Shift(key, TL, BR);
  fLastPaint.Valid = false;
  int64_t first = TL;
  int64_t last = BR;
  if (shift > 0) {
    BitMap.Shift_Rows(static_cast<int>(shift * scale));
    first = TL + (H - shift) * W;
  } else if (shift < 0) {
    BitMap.Shift_Rows(static_cast<int>(shift * scale));
    last = TL - shift * W - 1;
  } else {
    New_BitMap(W, H, scale, background);
  }
  TPaintProgress progress(*Surface);

  int64_t col = W - 1;
  int64_t row = (first - TL) / std::max<int64_t>(W, 1);
  int64_t last_y = -1;
  uint8_t* row_ptr = nullptr;
  if (first <= last) {
    Check_View(view);
    Assert(colors != nullptr, "Painting without a data source", "pb_hdl_paint", __LINE__);
  }
  // Missing points enough to keep several workers busy are evaluated side by side first.
  std::unique_ptr<TPointEvaluation> evaluated;
  const int jobs = fPaintJobs > 0 ? fPaintJobs : Available_Cores();
  if (first <= last && TPointEvaluation::Worth_It(*colors, view, offset, step, first, last, jobs)) {
    auto evaluation = std::make_unique<TPointEvaluation>(*colors, view, offset, step, first, last);
    TPointMonitor monitor(progress, first, last);
    if (evaluation->Run(jobs, monitor)) evaluated = std::move(evaluation);
  }
  int64_t next_col = 0;
  int64_t next_row = row;
  bool cancelled = false;
  for (int64_t i = first; i <= last; ++i) {
    col = next_col;
    row = next_row;
    if (++next_col == W) {
      next_col = 0;
      ++next_row;
    }
    if (evaluated && i >= evaluated->Reached()) {
      // The evaluation was cancelled before this point: the picture ends here, as a paint
      // cancelled on this row ends.
      Fill_Row_Rest(scale, col, row, W, background, last_y, row_ptr);
      col = W - 1;
      cancelled = true;
      break;
    }
    const TColor color =
        Cell_Color(evaluated ? evaluated->Cell(i) : colors->Get_Item(offset + i * step, view));
    if (!Put_Point_Scaled(scale, BitMap, col, row, color, last_y, row_ptr)) {
      cancelled = true;
      break;
    }
    progress.Set(Progress_Percent(i, first, last));
  }
  if (col != W - 1) {
    // From the column after the last one painted, which is also where a cancelled row stopped.
    Fill_Row_Rest(scale, col + 1, row, W, background, last_y, row_ptr);
    progress.Set(100);
  }
  if (shift == 0) {
    BitMap.Cut_Height(static_cast<int>((row + 1) * scale));
  } else if (cancelled) {
    // The moved picture stays whole: the new rows a cancel left unpainted show background.
    const int64_t end_row = (last - TL) / W + 1;
    BitMap.Fill_Rect(0, (row + 1) * scale, W * scale, end_row * scale, background);
  }
  fLastPaintedPoints = std::max<int64_t>(last - first + 1, 0);
  if (!cancelled && BR - TL + 1 == W * H) fLastPaint = {true, key, TL};
  fShownMap = {TL, W, BitMap.Height() / scale, scale, step, offset};
  Surface->Show_Raster(BitMap);
  Finish_Labels(TL, BR);
  Surface->Set_Label(TMapLabel::SnapshotDelta, "");
}

int64_t TPbHdl::Rows_To_Shift(const TPaintKey& Key, int64_t TL, int64_t BR) const {
  if (!fLastPaint.Valid || !(fLastPaint.Key == Key) || Key.W <= 0) return 0;
  // Only a box filled to its last point both times: a partly filled last row is painted anew.
  if (BR - TL + 1 != Key.W * Key.H) return 0;
  if (BitMap.Width() != Key.W * Key.Scale || BitMap.Height() != Key.H * Key.Scale) return 0;
  const int64_t delta = TL - fLastPaint.TL;
  if (delta == 0 || delta % Key.W != 0) return 0;
  const int64_t rows = delta / Key.W;
  return rows < Key.H && rows > -Key.H ? rows : 0;
}

void TPbHdl::Paint_SnapShot_Body() {
  if (!Drive || PointsCount <= 0) return;
  TBusyCursor busy(*Surface);
  fLastPaint.Valid = false;
  Surface->Set_Indicator_Visible(true);
  Surface->Set_Scroll_Enabled(false);
  Surface->Set_Scroll_Position(0);

  const int scale = fScale;
  const int64_t W = Scaled_Width();
  const int64_t H = Scaled_Height();
  const TColor background = Surface->Paintbox_Color();
  TLowLevelDrive* drive = Drive;
  const int view = fView;
  const int64_t offset = PointOffset;
  New_BitMap(W, H, scale, background);
  std::array<uint8_t, kSectorSize> buffer;
  const int64_t last_progress = W * H - 1;
  TPaintProgress progress(*Surface);

  int64_t col = W - 1;
  int64_t row = 0;
  int64_t last_y = -1;
  uint8_t* row_ptr = nullptr;
  const int64_t BR = RightBottom_Point();
  const int64_t total = drive->Total_Sectors();
  // The smallest step that spreads the whole drive, beyond a 2 TB clip too, over the points.
  if (BR >= 0) MiMu = std::max<int64_t>((total - 1) / (BR + 1) + 1, 1);
  const int64_t step = MiMu;
  TUserInteraction& ui = User_Interaction();
  int64_t next_col = 0;
  int64_t next_row = 0;
  for (int64_t i = 0; i <= BR; ++i) {
    col = next_col;
    row = next_row;
    if (++next_col == W) {
      next_col = 0;
      ++next_row;
    }
    const int64_t s = offset + i * step;
    uint8_t cell = 0;
    uint16_t code = 0;
    if (s < total && drive->_Read(s, 1, buffer.data(), code))
      cell = View_Value_Of_Buffer(view, buffer.data());
    const TColor color = cell == 0 ? background : Cell_Color(cell);
    if (!Put_Point_Scaled(scale, BitMap, col, row, color, last_y, row_ptr)) break;
    progress.Set(Progress_Percent(i, 0, last_progress));
    ui.Process_Messages();
  }
  if (col != W - 1) {
    Fill_Row_Rest(scale, col + 1, row, W, background, last_y, row_ptr);
    progress.Set(100);
  }
  fShownMap = {0, W, BitMap.Height() / scale, scale, step, offset};
  Surface->Show_Raster(BitMap);
  Finish_Labels(0, BR);
  Surface->Set_Label(TMapLabel::SnapshotDelta, "Miniature Δ: " + std::to_string(MiMu));
}

}  // namespace quarvel
