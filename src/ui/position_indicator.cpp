#include "ui/position_indicator.h"

#include <QPainter>

namespace quarvel {

namespace {

// The bar: a filled rectangle with a navy outline.
class TSlide : public QWidget {
 public:
  explicit TSlide(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(Qt::darkBlue));
    p.setBrush(QColor::fromRgb(TPositionIndicator::kBarBrush));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

TPositionIndicator::TPositionIndicator(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Shape_Wrap"));
  setFrameShape(QFrame::Box);
  setFixedWidth(kStripWidth);
  fSlide = new TSlide(this);
  fSlide->setObjectName(QStringLiteral("Shape_Slide"));
  fSlide->setGeometry(kBarLeft, 4, kBarWidth, 1);
  Set_Shown(false);
}

void TPositionIndicator::Set_Bar(int Top, int Height) {
  fSlide->setGeometry(kBarLeft, Top, kBarWidth, Height);
}

void TPositionIndicator::Set_Shown(bool Shown) {
  fShown = Shown;
  // The strip keeps its place in the layout; only its frame and bar come and go.
  setFrameShape(Shown ? QFrame::Box : QFrame::NoFrame);
  fSlide->setVisible(Shown);
}

}  // namespace quarvel
