/*
 * Implements the engine's map surface on Qt widgets: each call forwards to one of the TMapWidgets
 * the surface was built with, turning TColor into QColor and std::string into QString on the way.
 * Legend drawing works only while the legend's paint event runs. Outside one, the drawing calls do
 * nothing and request a repaint, which draws the whole legend. Busy cursors are counted, so nested
 * requests balance and the destructor restores any that are left.
 */
#include "ui/qt_map_surface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "ui/legend_box.h"
#include "ui/map_paint_box.h"
#include "ui/map_scroll_bar.h"
#include "ui/position_indicator.h"

namespace quarvel {

namespace {

QString Q(const std::string& Text) {
  return QString::fromStdString(Text);
}

}  // namespace

QColor To_QColor(TColor Color) {
  return QColor(Red_Of(Color), Green_Of(Color), Blue_Of(Color));
}

TColor From_QColor(const QColor& Color) {
  return RGB_Color(static_cast<uint8_t>(Color.red()), static_cast<uint8_t>(Color.green()),
                   static_cast<uint8_t>(Color.blue()));
}

TQtMapSurface::TQtMapSurface(const TMapWidgets& Widgets) : W(Widgets) {}

TQtMapSurface::~TQtMapSurface() {
  while (fBusyDepth > 0) Set_Busy_Cursor(false);
}

int TQtMapSurface::Paintbox_Width() const {
  return W.Paintbox->width();
}

int TQtMapSurface::Paintbox_Height() const {
  return W.Paintbox->height();
}

TColor TQtMapSurface::Paintbox_Color() const {
  return From_QColor(W.Paintbox->Box_Color());
}

void TQtMapSurface::Show_Raster(const TRaster24& Raster) {
  W.Paintbox->Show_Raster(&Raster);
}

void TQtMapSurface::Draw_Text(int X, int Y, const std::string& Text, TColor Color, int Size) {
  W.Paintbox->Add_Text(X, Y, Q(Text), To_QColor(Color), Size);
}

void TQtMapSurface::Fill_Client_Area() {
  W.Paintbox->Clear();
}

int TQtMapSurface::Legend_Width() const {
  return W.Legend->width();
}

int TQtMapSurface::Legend_Height() const {
  return W.Legend->height();
}

QPainter* TQtMapSurface::Legend_Painter() const {
  QPainter* p = W.Legend->Painter();
  // update only schedules a paint event, and that later event draws the whole legend, so the
  // caller's current drawing is skipped rather than lost.
  if (p == nullptr) W.Legend->update();
  return p;
}

void TQtMapSurface::Legend_Square(int Left, int Top, int Right, int Bottom, TColor Fill) {
  QPainter* p = Legend_Painter();
  if (p == nullptr) return;
  // Right and Bottom are exclusive, because QRect takes the width Right - Left; a square from 10
  // to 20 covers pixels 10 to 19.
  const QRect square(Left, Top, Right - Left, Bottom - Top);
  p->fillRect(square, To_QColor(Fill));
  p->setPen(Qt::black);
  p->setBrush(Qt::NoBrush);
  // The outline is shrunk by one so it lies on the square's last row and column instead of just
  // outside them.
  p->drawRect(square.adjusted(0, 0, -1, -1));
}

void TQtMapSurface::Legend_Text(int X, int Y, const std::string& Text, TColor Color,
                                bool Transparent, TColor Background) {
  QPainter* p = Legend_Painter();
  if (p == nullptr) return;
  const QString text = Q(Text);
  const QFontMetrics metrics(p->font());
  // When the text is opaque, its background runs from Y to the strip's bottom and is as wide as
  // the text.
  if (!Transparent)
    p->fillRect(QRect(X, Y, metrics.horizontalAdvance(text), Legend_Height() - Y),
                To_QColor(Background));
  p->setPen(To_QColor(Color));
  // Centred on the strip's height: the strip is lower than a line of the default font.
  const int baseline = Y + (Legend_Height() - Y + metrics.ascent() - metrics.descent()) / 2;
  p->drawText(QPoint(X, baseline), text);
}

int TQtMapSurface::Legend_Text_Width(const std::string& Text) {
  return W.Legend->fontMetrics().horizontalAdvance(Q(Text));
}

void TQtMapSurface::Legend_Line(int X, int Y0, int Y1, TColor Color) {
  QPainter* p = Legend_Painter();
  if (p == nullptr) return;
  // A zero-length or reversed span draws nothing. Otherwise the line is a one-pixel-wide filled
  // rectangle.
  if (Y1 <= Y0) return;
  p->fillRect(QRect(X, Y0, 1, Y1 - Y0), To_QColor(Color));
}

void TQtMapSurface::Legend_Fill(int Left, int Top, int Right, int Bottom, TColor Color) {
  QPainter* p = Legend_Painter();
  if (p == nullptr) return;
  p->fillRect(QRect(Left, Top, Right - Left, Bottom - Top), To_QColor(Color));
}

int64_t TQtMapSurface::Scroll_Position() const {
  return W.Scrollbar->Position();
}

void TQtMapSurface::Set_Scroll_Position(int64_t Position) {
  W.Scrollbar->Set_Position(Position);
}

int64_t TQtMapSurface::Scroll_Max() const {
  return W.Scrollbar->Max();
}

void TQtMapSurface::Set_Scroll_Max(int64_t Max) {
  W.Scrollbar->Set_Max(Max);
}

void TQtMapSurface::Set_Scroll_Large_Step(int Rows) {
  W.Scrollbar->Set_Large_Step(Rows);
}

void TQtMapSurface::Set_Scroll_Enabled(bool Enabled) {
  W.Scrollbar->setEnabled(Enabled);
}

void TQtMapSurface::Set_Label(TMapLabel Label, const std::string& Text) {
  QLabel* label = nullptr;
  switch (Label) {
    case TMapLabel::Clipping:
      label = W.Label_Clipping;
      break;
    case TMapLabel::PixSec:
      label = W.Label_PixSec;
      break;
    case TMapLabel::SnapshotDelta:
      label = W.Label_SnapshotDelta;
      break;
  }
  // A label value outside the three cases leaves label null, and no text is set.
  if (label) label->setText(Q(Text));
}

int TQtMapSurface::Indicator_Frame_Height() const {
  return W.Shape->height();
}

void TQtMapSurface::Set_Indicator_Bar(int Top, int Height) {
  W.Shape->Set_Bar(Top, Height);
}

void TQtMapSurface::Set_Indicator_Visible(bool Visible) {
  W.Shape->Set_Shown(Visible);
}

void TQtMapSurface::Set_Progress_Visible(bool Visible) {
  W.Progressbar->setVisible(Visible);
}

void TQtMapSurface::Set_Progress_Position(int Position) {
  W.Progressbar->setValue(Position);
}

void TQtMapSurface::Set_Busy_Cursor(bool Busy) {
  if (Busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++fBusyDepth;
  } else if (fBusyDepth > 0) {
    QApplication::restoreOverrideCursor();
    --fBusyDepth;
  }
}

}  // namespace quarvel
