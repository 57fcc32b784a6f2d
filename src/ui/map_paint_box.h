// PaintBox1, the map's paint box. It only shows what the map handler last handed over — its
// raster or a line of text — and never asks for a paint itself: painting the map runs queued
// events, and a paint event that painted would start the next paint from inside the last one.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

namespace quarvel {

class TRaster24;

class TMapPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TMapPaintBox(QWidget* parent = nullptr);

  // The box's background, the button face.
  QColor Box_Color() const;
  // Shows Raster (not owned; it must stay alive until the next Show_Raster or Clear).
  void Show_Raster(const TRaster24* Raster);
  void Add_Text(int X, int Y, const QString& Text, QColor Color, int Size);
  // Back to the bare background.
  void Clear();

  const TRaster24* Shown_Raster() const { return fRaster; }
  // How many finished paints the handler has handed over so far.
  int Raster_Shows() const { return fRasterShows; }
  // The texts written since the last Clear or Show_Raster.
  QStringList Shown_Texts() const;

  // Draws over the shown picture at the end of every paint event (partitions, marks); what it
  // draws never reaches the raster.
  std::function<void(QPainter&)> OnOverlay;

 signals:
  void Mouse_Moved(int X, int Y, bool LeftHeld);
  void Mouse_Down(int X, int Y);
  void Mouse_Up(int X, int Y);
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TText {
    int X, Y;
    QString Text;
    QColor Color;
    int Size;
  };
  const TRaster24* fRaster = nullptr;
  int fRasterShows = 0;
  std::vector<TText> fTexts;
};

}  // namespace quarvel
