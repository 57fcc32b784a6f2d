/*
 * Keeps the real 64-bit position and maximum in fPosition and fMax, and maps them onto the
 * widget's int range at fRowsPerStep rows per widget step. The setters clamp and store their
 * value, then call Sync_Widget, which updates the widget with its signals blocked. Changes made in
 * code therefore never emit Scrolled; only the user's changes come back through
 * Widget_Value_Changed. A mouse press and its release bracket a gesture.
 */
#include "ui/map_scroll_bar.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>

namespace quarvel {

namespace {

// The widget's maximum never goes above this value.
constexpr int64_t kWidgetMax = std::numeric_limits<int>::max() / 2;

}  // namespace

TMapScrollBar::TMapScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("ScrollBar1"));
  setRange(0, 0);
  connect(this, &QScrollBar::valueChanged, this, &TMapScrollBar::Widget_Value_Changed);
}

void TMapScrollBar::Sync_Widget() {
  const QSignalBlocker blocker(this);
  // Ceiling division. fMax 3,000,000,000 with kWidgetMax 1,073,741,823 gives 3 rows per step and a
  // widget range of 0 to 1,000,000,000.
  fRowsPerStep = std::max<int64_t>((fMax + kWidgetMax - 1) / kWidgetMax, 1);
  setRange(0, static_cast<int>(fMax / fRowsPerStep));
  // The page step is at least 1, even when a page holds fewer rows than one widget step.
  setPageStep(static_cast<int>(std::max<int64_t>(fLargeStep / fRowsPerStep, 1)));
  // The last row must stay reachable even where the steps do not divide the range.
  setValue(fPosition >= fMax ? maximum() : static_cast<int>(fPosition / fRowsPerStep));
}

void TMapScrollBar::Set_Position(int64_t Position) {
  fPosition = std::clamp<int64_t>(Position, 0, fMax);
  Sync_Widget();
}

void TMapScrollBar::Set_Max(int64_t Max) {
  fMax = std::max<int64_t>(Max, 0);
  fPosition = std::min(fPosition, fMax);
  Sync_Widget();
}

void TMapScrollBar::Set_Large_Step(int Rows) {
  fLargeStep = std::max(Rows, 1);
  Sync_Widget();
}

void TMapScrollBar::Widget_Value_Changed(int Value) {
  // The widget's top value maps back to fMax exactly; any other value maps to Value*fRowsPerStep.
  fPosition = Value >= maximum() ? fMax : std::min<int64_t>(Value * fRowsPerStep, fMax);
  emit Scrolled(!fInGesture);
}

void TMapScrollBar::mousePressEvent(QMouseEvent* event) {
  // This is set before the base handler runs, because the base handler may already move the value
  // and emit Scrolled(false).
  fInGesture = true;
  QScrollBar::mousePressEvent(event);
}

void TMapScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  // A release that no press here started ends no gesture.
  if (!fInGesture) return;
  fInGesture = false;
  emit Scrolled(true);
}

}  // namespace quarvel
