/*
 * Turns key presses and wheel turns on the map's paint box into the handler's scroll and zoom
 * calls, through an event filter installed on the box. Each event is handled inside Run_Guarded.
 * An event that Key or Wheel reports as handled is kept from the box; any other goes on to it.
 * Wheel deltas add up in fWheelRest from one event to the next, so small turns from fine-grained
 * wheels become whole notches. Key zooming and the miniature switch go through the window's hooks,
 * which may be empty.
 */
#include "ui/map_navigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <limits>

#include "engine/pb_hdl.h"
#include "ui/application_exception.h"

namespace quarvel {

namespace {

// Eighths of a degree per notch of a usual wheel.
constexpr int kNotch = 120;

}  // namespace

// The box becomes this object's parent. Strong focus lets the box receive key presses after a
// click or a tab.
TMapNavigation::TMapNavigation(QWidget& Box, TPbHdl& Handler, THooks Hooks)
    : QObject(&Box), fHandler(Handler), fHooks(std::move(Hooks)) {
  Box.setFocusPolicy(Qt::StrongFocus);
  Box.installEventFilter(this);
}

// Qt's lines-per-notch setting, raised to at least 1 so that a setting of 0 still scrolls.
int TMapNavigation::Wheel_Rows() {
  return std::max(QApplication::wheelScrollLines(), 1);
}

bool TMapNavigation::eventFilter(QObject* Watched, QEvent* Event) {
  // handled changes only when Key or Wheel returns, so anything that stops them early leaves the
  // event unhandled.
  bool handled = false;
  if (Event->type() == QEvent::KeyPress)
    Run_Guarded([&] { handled = Key(static_cast<const QKeyEvent&>(*Event)); });
  else if (Event->type() == QEvent::Wheel)
    Run_Guarded([&] { handled = Wheel(static_cast<const QWheelEvent&>(*Event)); });
  // True keeps the event from the box. Otherwise QObject's default filter, which filters nothing,
  // decides.
  return handled || QObject::eventFilter(Watched, Event);
}

bool TMapNavigation::Key(const QKeyEvent& Event) {
  switch (Event.key()) {
    case Qt::Key_Up:
      fHandler.Scroll_By(-1);
      return true;
    case Qt::Key_Down:
      fHandler.Scroll_By(1);
      return true;
    case Qt::Key_PageUp:
      fHandler.Scroll_By(-fHandler.Page_Rows());
      return true;
    case Qt::Key_PageDown:
      fHandler.Scroll_By(fHandler.Page_Rows());
      return true;
    case Qt::Key_Home:
      fHandler.Scroll_To(0);
      return true;
    case Qt::Key_End:
      // End asks for the largest int64_t position, past the last row of any drive.
      fHandler.Scroll_To(std::numeric_limits<int64_t>::max());
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      // Plus and Equal share a key on many layouts, so either one zooms in. The key counts as
      // handled even when no hook is set.
      if (fHooks.Zoom) fHooks.Zoom(1);
      return true;
    case Qt::Key_Minus:
      if (fHooks.Zoom) fHooks.Zoom(-1);
      return true;
    case Qt::Key_M:
      // Ctrl+M and Alt+M are not taken here, so they go on to the box and the window.
      if (Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
      if (fHooks.Toggle_Miniature) fHooks.Toggle_Miniature();
      return true;
    default:
      return false;
  }
}

bool TMapNavigation::Wheel(const QWheelEvent& Event) {
  // Some systems turn Shift+wheel into a sideways wheel.
  const QPoint angle = Event.angleDelta();
  // The vertical delta wins. Only a purely sideways turn uses the horizontal one.
  fWheelRest += angle.y() != 0 ? angle.y() : angle.x();
  // Division and remainder truncate towards zero. A rest of -130 gives -1 notch and keeps -10 for
  // the next event.
  const int notches = fWheelRest / kNotch;
  fWheelRest %= kNotch;
  // A part of a notch moves nothing yet, but the event still counts as handled.
  if (notches == 0) return true;
  const Qt::KeyboardModifiers mods = Event.modifiers();
  if (mods & Qt::ControlModifier) {
    const QPoint at = Event.position().toPoint();
    // Each notch changes the scale by one, never below 1. From scale 2, three notches towards the
    // user (-3) give max(-1, 1) = 1.
    const int scale = std::max(fHandler.Get_Scale() + notches, 1);
    if (scale != fHandler.Get_Scale()) fHandler.Zoom_At(scale, at.x(), at.y());
    // The hook is called even when the scale was already at 1 and stayed there.
    if (fHooks.Scale_Changed) fHooks.Scale_Changed();
    return true;
  }
  // Turning the wheel away from the user goes back towards the drive's start.
  const int64_t step = (mods & Qt::ShiftModifier) ? fHandler.Page_Rows() : Wheel_Rows();
  // Positive notches scroll by negative rows. With three lines per notch, two notches give
  // Scroll_By(-6).
  fHandler.Scroll_By(-notches * step);
  return true;
}

}  // namespace quarvel
