// The keyboard and the wheel over the map: the wheel scrolls by rows (with Shift by pages) and
// zooms around the pointer with Ctrl; Up/Down, Page Up/Down and Home/End scroll, + and - zoom
// and M switches the miniature. Every gesture goes through the map handler's own scroll and
// zoom operations and paints once.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWheelEvent;
class QWidget;

namespace quarvel {

class TPbHdl;

class TMapNavigation : public QObject {
  Q_OBJECT
 public:
  struct THooks {
    // Zoom in (+1) or out (-1) as the window's commands do.
    std::function<void(int Step)> Zoom;
    std::function<void()> Toggle_Miniature;
    // After a gesture that changed the scale.
    std::function<void()> Scale_Changed;
  };

  // Watches Box (the map's paint box), which takes the keyboard focus when clicked.
  TMapNavigation(QWidget& Box, TPbHdl& Handler, THooks Hooks);

  // Rows one notch of the wheel moves.
  static int Wheel_Rows();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool Key(const QKeyEvent& Event);
  bool Wheel(const QWheelEvent& Event);

  TPbHdl& fHandler;
  THooks fHooks;
  // Eighths of a degree not yet worth a notch (fine-grained wheels and touchpads).
  int fWheelRest = 0;
};

}  // namespace quarvel
