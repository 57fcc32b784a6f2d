// The map handler's state, commands and geometry. Painting and the legend live in
// pb_hdl_paint.cpp and pb_hdl_legend.cpp.
#include "engine/pb_hdl.h"

#include <algorithm>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "foundation/exceptions.h"
#include "foundation/machine_resources.h"
#include "foundation/messages.h"
#include "foundation/user_interaction.h"

namespace quarvel {

namespace {

// The widest step the scroll bar's page can take.
constexpr int kMaxLargeStep = 32767;

}  // namespace

TPbHdl::TPbHdl(TMapSurface& ASurface) : Surface(&ASurface) {
  Set_Scale(1);
  MiMu = 1;
  UpdateLevel = 0;
  PaintIt = &TPbHdl::Paint_Normal;
  Paint_Legend();
}

TPbHdl::~TPbHdl() = default;

bool TPbHdl::Set_Drive(TLowLevelDrive* ADrive) {
  int64_t start = 0;
  int64_t end = -1;
  if (ADrive) {
    ADrive->Get_Window(start, end);
    if (end >= kMaxPoints) {
      if (Show_Message("Drive is larger than 2 TB. Only the first 2 TB will be seen.",
                       TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOk)
        return false;
      end = kMaxPoints - 1;
    }
  }
  // The new source is made before the old one goes, so a failure leaves the handler as it was.
  std::unique_ptr<TColors> fresh = ADrive ? std::make_unique<TColors>(ADrive, kViews) : nullptr;
  Drive = ADrive;
  ++fEpoch;
  // A paint that is running reads the old source until it returns.
  if (fPainting && !fRetiredColors) fRetiredColors = std::move(Colors);
  Colors = std::move(fresh);
  PointsCount = ADrive ? std::max<int64_t>(end - start + 1, 0) : 0;
  PointOffset = start;
  Adjust_Scrollbar();
  Surface->Fill_Client_Area();
  Repaint();
  return true;
}

bool TPbHdl::Switch_To_Snapshot() {
  // A drive without sectors has nothing to sample (and its step would divide by zero).
  if (!Drive || PointsCount < 1) return false;
  PaintIt = &TPbHdl::Paint_SnapShot;
  Repaint();
  return true;
}

void TPbHdl::Switch_To_Normal() {
  MiMu = 1;
  PaintIt = &TPbHdl::Paint_Normal;
  // The miniature left the scroll bar at 0 with the range of its own step; normal mode needs
  // the full range back.
  Adjust_Scrollbar();
  Repaint();
}

void TPbHdl::Set_Scale(int NewScale) {
  if (NewScale < 1) {
    User_Interaction().Beep();
    return;
  }
  fScale = NewScale;
  Surface->Fill_Client_Area();
  Adjust_Scrollbar();
  Repaint();
}

void TPbHdl::Set_View(int NewView) {
  if (NewView == fView) return;
  fView = NewView;
  Repaint();
  Paint_Legend();
}

std::string TPbHdl::View_Info() const {
  return View_Name(fView);
}

int64_t TPbHdl::Scaled_Width() const {
  return Surface->Paintbox_Width() / fScale;
}

int64_t TPbHdl::Scaled_Height() const {
  return Surface->Paintbox_Height() / fScale;
}

int64_t TPbHdl::Displayable_Points_Count() const {
  return Scaled_Width() * Scaled_Height();
}

int64_t TPbHdl::TopLeft_Point() const {
  if (Displayable_Points_Count() >= PointsCount) return 0;
  return Scaled_Width() * Surface->Scroll_Position();
}

int64_t TPbHdl::RightBottom_Point() const {
  return std::min(TopLeft_Point() + Displayable_Points_Count() - 1, PointsCount - 1);
}

double TPbHdl::Percentage_Seen() const {
  if (PointsCount == 0) return 0.0;
  const double seen = 100.0 * static_cast<double>(MiMu) *
                      static_cast<double>(Displayable_Points_Count()) /
                      static_cast<double>(PointsCount);
  return std::min(seen, 100.0);
}

double TPbHdl::From_Percentage_Seen() const {
  if (PointsCount == 0) return 0.0;
  return static_cast<double>(TopLeft_Point()) / static_cast<double>(PointsCount) * 100.0 *
         static_cast<double>(MiMu);
}

int64_t TPbHdl::Last_Shown_Sector(int64_t BR) const {
  const int64_t last = BR * MiMu + PointOffset;
  return Drive ? std::min(last, Drive->Total_Sectors() - 1) : last;
}

void TPbHdl::Adjust_Scrollbar() {
  const int64_t W = Scaled_Width();
  if (!Drive || W == 0) return;
  const int64_t H = Scaled_Height();
  if (W * H >= PointsCount) {
    Surface->Set_Scroll_Enabled(false);
    Surface->Set_Scroll_Position(0);
  } else {
    const int64_t old_max = Surface->Scroll_Max();
    const int64_t old_pos = std::clamp<int64_t>(Surface->Scroll_Position(), 0, old_max);
    const int64_t rows = (PointsCount + W - 1) / W;
    const int64_t new_max = (rows - H) / MiMu;
    // The relative position, kept in exact integer arithmetic: a round trip through a double
    // could land one row short and make every adjustment creep upwards.
    const int64_t new_pos =
        old_max > 0 ? static_cast<int64_t>(static_cast<__int128>(new_max) * old_pos / old_max) : 0;
    Surface->Set_Scroll_Max(new_max);
    Surface->Set_Scroll_Position(new_pos);
    Surface->Set_Scroll_Enabled(true);
  }
  Surface->Set_Scroll_Large_Step(static_cast<int>(std::clamp<int64_t>(H - 1, 1, kMaxLargeStep)));
}

int64_t TPbHdl::XY_to_Sector(int64_t x, int64_t y) const {
  const int64_t col = x / fScale;
  const int64_t row = y / fScale;
  int64_t line = 0;
  int64_t idx = 0;
  int64_t sector = 0;
  // Coordinates far outside the box cannot name a point; overflow is as good as outside.
  if (__builtin_add_overflow(row, Surface->Scroll_Position(), &line) ||
      __builtin_mul_overflow(line, Scaled_Width(), &idx) || __builtin_add_overflow(idx, col, &idx))
    return -1;
  if (idx < 0 || idx >= PointsCount) return -1;
  if (__builtin_mul_overflow(idx, MiMu, &sector) ||
      __builtin_add_overflow(sector, PointOffset, &sector))
    return -1;
  // A miniature point past the drive's end shows background, not a sector.
  if (MiMu > 1 && Drive && sector >= Drive->Total_Sectors()) return -1;
  return sector;
}

uint8_t TPbHdl::Get_Point_Raw(int64_t Index) {
  if (!Colors) return 0;
  return Colors->Get_Item(PointOffset + Index, fView);
}

void TPbHdl::Analyze_Whole_Drive(uint32_t Views, int Jobs) {
  if (!Colors) return;
  Begin_Update();
  try {
    Colors->Analyze_Whole_Drive(Views, Jobs > 0 ? Jobs : Available_Cores());
  } catch (...) {
    ++fEpoch;
    End_Update();
    throw;
  }
  ++fEpoch;
  End_Update();
  Repaint();
}

void TPbHdl::Save_Data(const std::string& FileName) {
  Assert(Colors != nullptr, "Save_Data without a drive", "pb_hdl", __LINE__);
  Colors->Save_Data(FileName);
}

void TPbHdl::Load_Data(const std::string& FileName) {
  Assert(Colors != nullptr, "Load_Data without a drive", "pb_hdl", __LINE__);
  // Cells change under the last paint however the load ends (it empties the cache first).
  struct TEpochBump {
    uint64_t& Epoch;
    ~TEpochBump() { ++Epoch; }
  } bump{fEpoch};
  ++fEpoch;
  Colors->Load_Data(FileName);
}

}  // namespace quarvel
