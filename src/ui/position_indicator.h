// The position indicator beside the map: a narrow framed strip (Shape_Wrap) standing for the
// whole map, with a bar (Shape_Slide) marking the part the map shows.
#pragma once

#include <QFrame>
#include <QWidget>

namespace quarvel {

class TPositionIndicator : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kStripWidth = 13;
  static constexpr int kBarLeft = 5;
  static constexpr int kBarWidth = 4;
  static constexpr QRgb kBarBrush = 0xF0CAA6;  // RGB(240, 202, 166)

  explicit TPositionIndicator(QWidget* parent = nullptr);

  // Top and height of the bar in the strip's own coordinates.
  void Set_Bar(int Top, int Height);
  // Shows or hides strip contents and bar together.
  void Set_Shown(bool Shown);
  bool Is_Shown() const { return fShown; }
  QWidget* Shape_Slide() const { return fSlide; }

 private:
  QWidget* fSlide = nullptr;
  bool fShown = false;
};

}  // namespace quarvel
