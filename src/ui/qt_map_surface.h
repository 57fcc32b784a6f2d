// The map surface over the main window's widgets: the map's paint box, the legend box, the
// scroll bar, the three labels painting fills, the position indicator and the status line's
// progress bar.
#pragma once

#include <QColor>

#include "engine/map_surface.h"

class QLabel;
class QPainter;
class QProgressBar;

namespace quarvel {

class TMapPaintBox;
class TLegendBox;
class TMapScrollBar;
class TPositionIndicator;

QColor To_QColor(TColor Color);
TColor From_QColor(const QColor& Color);

struct TMapWidgets {
  TMapPaintBox* Paintbox = nullptr;
  TLegendBox* Legend = nullptr;
  TMapScrollBar* Scrollbar = nullptr;
  QLabel* Label_Clipping = nullptr;
  QLabel* Label_PixSec = nullptr;
  QLabel* Label_SnapshotDelta = nullptr;
  TPositionIndicator* Shape = nullptr;
  QProgressBar* Progressbar = nullptr;
};

class TQtMapSurface : public TMapSurface {
 public:
  // The widgets are not owned and must outlive the surface's use.
  explicit TQtMapSurface(const TMapWidgets& Widgets);
  ~TQtMapSurface() override;

  int Paintbox_Width() const override;
  int Paintbox_Height() const override;
  TColor Paintbox_Color() const override;
  void Show_Raster(const TRaster24& Raster) override;
  void Draw_Text(int X, int Y, const std::string& Text, TColor Color, int Size) override;
  void Fill_Client_Area() override;

  int Legend_Width() const override;
  int Legend_Height() const override;
  void Legend_Square(int Left, int Top, int Right, int Bottom, TColor Fill) override;
  void Legend_Text(int X, int Y, const std::string& Text, TColor Color, bool Transparent,
                   TColor Background) override;
  int Legend_Text_Width(const std::string& Text) override;
  void Legend_Line(int X, int Y0, int Y1, TColor Color) override;
  void Legend_Fill(int Left, int Top, int Right, int Bottom, TColor Color) override;

  int64_t Scroll_Position() const override;
  void Set_Scroll_Position(int64_t Position) override;
  int64_t Scroll_Max() const override;
  void Set_Scroll_Max(int64_t Max) override;
  void Set_Scroll_Large_Step(int Rows) override;
  void Set_Scroll_Enabled(bool Enabled) override;

  void Set_Label(TMapLabel Label, const std::string& Text) override;

  int Indicator_Frame_Top() const override { return 0; }
  int Indicator_Frame_Height() const override;
  void Set_Indicator_Bar(int Top, int Height) override;
  void Set_Indicator_Visible(bool Visible) override;

  void Set_Progress_Visible(bool Visible) override;
  void Set_Progress_Position(int Position) override;

  void Set_Busy_Cursor(bool Busy) override;

 private:
  // The painter of the legend's running paint event. Outside one nothing can be drawn: nullptr,
  // and a paint event is asked for instead, which draws the whole legend.
  QPainter* Legend_Painter() const;

  TMapWidgets W;
  int fBusyDepth = 0;
};

}  // namespace quarvel
