/*
 * Draws the window's marks over the map picture, in box coordinates where each grid point is a
 * Scale-by-Scale square. Paint lays down the selection veil first, then the partition rectangles
 * the layout computes into fRects, then the go-to rings, so each later layer covers the earlier
 * ones. Sectors become points through the shown map's Offset, Step, TL and W. Shown_Point and
 * Paint_Selection use the same arithmetic, so a veil and a mark always land on the same squares as
 * the picture.
 */
#include "ui/map_overlay.h"

#include <QPainter>
#include <algorithm>

#include "ui/qt_map_surface.h"

namespace quarvel {

namespace {

// The grid point of Sector in Map, -1 when the picture does not show it.
int64_t Shown_Point(const TPbHdl::TShownMap& Map, int64_t Sector) {
  // An empty picture, or a sector before the map's start, has no point.
  if (Map.Rows <= 0 || Map.W <= 0 || Sector < Map.Offset) return -1;
  // With Offset 0, Step 8 and TL 100, sector 1000 gives 1000/8 - 100 = 25. The sector lies in the
  // picture only if 25 is below Rows*W.
  const int64_t point = (Sector - Map.Offset) / Map.Step - Map.TL;
  return point >= 0 && point < Map.Rows * Map.W ? point : -1;
}

}  // namespace

QRect TMapOverlay::Point_Rect(const TPbHdl::TShownMap& Map, int64_t Sector) {
  const int64_t point = Shown_Point(Map, Sector);
  if (point < 0) return {};
  // Points run row by row, W to a row. Point 25 with W 10 and Scale 4 lies in column 5, row 2, so
  // its square is at (20, 8), 4 pixels wide.
  return QRect(static_cast<int>(point % Map.W * Map.Scale),
               static_cast<int>(point / Map.W * Map.Scale), Map.Scale, Map.Scale);
}

void TMapOverlay::Paint(QPainter& Painter, const TPbHdl::TShownMap& Map) {
  Paint_Selection(Painter, Map);
  if (Show_Partitions) {
    // fRects is kept as a member and handed to the layout again on every paint.
    fLayout.Layout(Map, fRects);
    for (const TOverlayRect& r : fRects)
      Painter.fillRect(QRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.W),
                             static_cast<int>(r.H)),
                       To_QColor(r.Color));
  }
  const QRect mark = Point_Rect(Map, Marked);
  if (!mark.isEmpty()) {
    // Black and white rings a few pixels around the point: seen on any colour.
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Qt::black, 1));
    // The black ring lies one pixel outside the white one.
    Painter.drawRect(mark.adjusted(-3, -3, 2, 2));
    Painter.setPen(QPen(Qt::white, 1));
    Painter.drawRect(mark.adjusted(-2, -2, 1, 1));
  }
}

void TMapOverlay::Paint_Selection(QPainter& Painter, const TPbHdl::TShownMap& Map) const {
  // No selection, or an empty picture, draws nothing.
  if (Sel_First > Sel_Last || Map.Rows <= 0 || Map.W <= 0) return;
  // These are the first and last sectors the picture covers. The selection is clipped to them, so
  // a range that starts above or ends below the picture is still veiled where it shows.
  const int64_t shown_first = Map.Offset + Map.TL * Map.Step;
  const int64_t shown_last = Map.Offset + (Map.TL + Map.Rows * Map.W - 1) * Map.Step;
  const int64_t first = std::max(Sel_First, shown_first);
  const int64_t last = std::min(Sel_Last, shown_last);
  if (first > last) return;
  const int64_t a = Shown_Point(Map, first);
  const int64_t b = Shown_Point(Map, last);
  if (a < 0 || b < 0) return;
  // A translucent white veil lets the map's colours show through.
  const QColor veil(255, 255, 255, 110);
  const int s = Map.Scale;
  const auto rect = [&](int64_t row, int64_t c0, int64_t c1) {
    Painter.fillRect(QRect(static_cast<int>(c0 * s), static_cast<int>(row * s),
                           static_cast<int>((c1 - c0 + 1) * s), s),
                     veil);
  };
  // A range within one row is one strip. Over several rows it becomes the tail of the first row, a
  // full-width block for the rows between, and the head of the last row. With W 10, a 7 and b 32:
  // row 0 gets columns 7-9, rows 1-2 are whole, and row 3 gets columns 0-2.
  const int64_t ra = a / Map.W, rb = b / Map.W;
  if (ra == rb) {
    rect(ra, a % Map.W, b % Map.W);
    return;
  }
  rect(ra, a % Map.W, Map.W - 1);
  if (rb > ra + 1)
    Painter.fillRect(QRect(0, static_cast<int>((ra + 1) * s), static_cast<int>(Map.W * s),
                           static_cast<int>((rb - ra - 1) * s)),
                     veil);
  rect(rb, 0, b % Map.W);
}

}  // namespace quarvel
