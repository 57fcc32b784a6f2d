// Moving through the map: scrolling by rows and pages, bringing a sector into view and zooming
// around a pixel. Every operation goes through the scroll position the surface keeps and paints
// once; a scroll by fewer rows than the box holds paints only the rows that came into view.
#include <algorithm>
#include <limits>

#include "engine/pb_hdl.h"
#include "foundation/user_interaction.h"

namespace quarvel {

int64_t TPbHdl::Top_Row() const {
  if (Displayable_Points_Count() >= PointsCount) return 0;
  return Surface->Scroll_Position();
}

bool TPbHdl::Can_Scroll() const {
  return Drive != nullptr && !Is_Snapshot() && Scaled_Width() > 0 &&
         Displayable_Points_Count() < PointsCount;
}

int64_t TPbHdl::Page_Rows() const {
  return std::max<int64_t>(Scaled_Height() - 1, 1);
}

bool TPbHdl::Scroll_To(int64_t Row) {
  if (!Can_Scroll()) return false;
  Row = std::clamp<int64_t>(Row, 0, std::max<int64_t>(Surface->Scroll_Max(), 0));
  if (Row == Surface->Scroll_Position()) return false;
  Surface->Set_Scroll_Position(Row);
  Repaint();
  return true;
}

bool TPbHdl::Scroll_By(int64_t Rows) {
  int64_t target = 0;
  // Home and End of a huge map are a step of any size away: saturate instead of wrapping.
  if (__builtin_add_overflow(Surface->Scroll_Position(), Rows, &target))
    target = Rows < 0 ? 0 : std::numeric_limits<int64_t>::max();
  return Scroll_To(target);
}

bool TPbHdl::Show_Sector(int64_t Sector) {
  if (!Drive || Sector < PointOffset || Sector >= PointOffset + PointsCount) return false;
  if (!Can_Scroll()) return true;
  const int64_t W = Scaled_Width();
  const int64_t H = Scaled_Height();
  const int64_t row = (Sector - PointOffset) / W;
  const int64_t top = Top_Row();
  if (row >= top && row < top + H) return true;
  Scroll_To(row - H / 2);
  return true;
}

void TPbHdl::Zoom_At(int NewScale, int64_t X, int64_t Y) {
  if (NewScale < 1) {
    User_Interaction().Beep();
    return;
  }
  const int64_t sector = XY_to_Sector(X, Y);
  if (Is_Snapshot() || sector < 0) {
    Set_Scale(NewScale);
    return;
  }
  {
    // One paint, at the new scale and the new position.
    TUpdateScope quiet(*this);
    Set_Scale(NewScale);
  }
  if (Can_Scroll()) {
    const int64_t row = (sector - PointOffset) / Scaled_Width() - Y / NewScale;
    Surface->Set_Scroll_Position(
        std::clamp<int64_t>(row, 0, std::max<int64_t>(Surface->Scroll_Max(), 0)));
  }
  Repaint();
}

}  // namespace quarvel
