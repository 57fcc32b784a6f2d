// What the window draws over the map's picture: the partition bands and outlines, the mark of a
// go-to target and the selected range. The picture itself (and so every export of it) stays as
// painted.
#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "engine/map_overlay_layout.h"
#include "engine/pb_hdl.h"

class QPainter;

namespace quarvel {

class TMapOverlay {
 public:
  TMapOverlayLayout& Layout() { return fLayout; }
  const TMapOverlayLayout& Layout() const { return fLayout; }

  bool Show_Partitions = true;
  // The sector marked by a go-to, -1 for none.
  int64_t Marked = -1;
  // The selected sectors, First > Last for none.
  int64_t Sel_First = 0;
  int64_t Sel_Last = -1;

  void Paint(QPainter& Painter, const TPbHdl::TShownMap& Map);
  // The box of the point showing Sector in Map; empty when it is not shown.
  static QRect Point_Rect(const TPbHdl::TShownMap& Map, int64_t Sector);

 private:
  void Paint_Selection(QPainter& Painter, const TPbHdl::TShownMap& Map) const;

  TMapOverlayLayout fLayout;
  std::vector<TOverlayRect> fRects;
};

}  // namespace quarvel
