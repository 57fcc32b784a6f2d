#include "ui/legend_box.h"

#include <QPainter>

#include "ui/application_exception.h"

namespace quarvel {

TLegendBox::TLegendBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaintBox_Legend"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TLegendBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (!OnPaint) return;
  fPainter = &p;
  struct TDone {
    QPainter*& painter;
    ~TDone() { painter = nullptr; }
  } done{fPainter};
  // An error cannot travel through Qt's painting, and no box may open inside a paint event:
  // it is shown once the event loop is free.
  try {
    OnPaint();
  } catch (...) {
    Post_Unhandled_Exception(std::current_exception());
  }
}

}  // namespace quarvel
