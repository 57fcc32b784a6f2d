// ScrollBar1, the map's vertical scroll bar. Its position is the first visible row, a 64-bit
// number: a map of 2^32 sectors one pixel wide has more rows than Qt's int range, so beyond
// that range every step of the widget stands for several rows.
//
// A gesture — dragging the thumb, holding an arrow or the track — moves the position many
// times but ends once: Scroll_Ended is emitted when the mouse button is released, and for
// keyboard and wheel steps, which are single movements, after each step.
#pragma once

#include <QScrollBar>
#include <cstdint>

namespace quarvel {

class TMapScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit TMapScrollBar(QWidget* parent = nullptr);

  int64_t Position() const { return fPosition; }
  void Set_Position(int64_t Position);
  int64_t Max() const { return fMax; }
  void Set_Max(int64_t Max);
  void Set_Large_Step(int Rows);
  // Rows per step of the widget (1 while the map's rows fit Qt's range).
  int64_t Rows_Per_Step() const { return fRowsPerStep; }
  bool In_Gesture() const { return fInGesture; }

 signals:
  // The position changed by the user; Final is false while a gesture is still going on.
  void Scrolled(bool Final);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Widget_Value_Changed(int Value);
  // Puts fMax and fPosition onto the widget without telling anyone.
  void Sync_Widget();

  int64_t fPosition = 0;
  int64_t fMax = 0;
  int64_t fRowsPerStep = 1;
  int fLargeStep = 1;
  bool fInGesture = false;
};

}  // namespace quarvel
