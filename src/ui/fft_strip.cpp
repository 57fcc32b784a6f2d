#include "ui/fft_strip.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QValueAxis>

#include "engine/xy_list.h"
#include "ui/period_bars.h"

namespace quarvel {

namespace {

constexpr int kStripWidth = 220;
constexpr int kStripHeight = 44;

// The strip's caption, written bottom to top.
class TVerticalCaption : public QWidget {
 public:
  explicit TVerticalCaption(const QString& Text) : fText(Text) {
    setFixedWidth(fontMetrics().height() + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.translate(0, height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, fText);
  }

 private:
  QString fText;
};

}  // namespace

TFFTStrip::TFFTStrip(QWidget* parent) : QWidget(parent) {
  setFixedSize(kStripWidth, kStripHeight);
  // Coming and going with the hot-tracking option, the strip must not change the footer's
  // height: the map would be resized and painted anew.
  QSizePolicy keep = sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  setSizePolicy(keep);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new TVerticalCaption(QStringLiteral("FFT")));

  fChart = new QChart;
  fChart->legend()->hide();
  fChart->setMargins(QMargins(0, 0, 0, 0));
  fChart->setBackgroundRoundness(0);
  fChart->layout()->setContentsMargins(0, 0, 0, 0);
  auto* series = new QBarSeries;
  fSet = new QBarSet(QString());
  fSet->setColor(Qt::red);
  fSet->setBorderColor(Qt::red);
  series->append(fSet);
  fChart->addSeries(series);

  // The period labels stand under the bars; no axis line, grid or value scale is drawn.
  fAxis = new QBarCategoryAxis;
  fAxis->setLineVisible(false);
  fAxis->setGridLineVisible(false);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  fAxis->setLabelsFont(small);
  fChart->addAxis(fAxis, Qt::AlignBottom);
  series->attachAxis(fAxis);
  auto* values = new QValueAxis;
  values->setVisible(false);
  values->setLabelsVisible(false);
  fChart->addAxis(values, Qt::AlignLeft);
  series->attachAxis(values);

  auto* view = new QChartView(fChart);
  view->setObjectName(QStringLiteral("Chart1View"));
  view->setFrameShape(QFrame::NoFrame);
  layout->addWidget(view, 1);
}

void TFFTStrip::Show_Periods(const TXYList& Sorted) {
  fLabels = Show_Period_Bars(Sorted, kBars, *fSet, *fAxis);
  // The value scale follows the bars so the strongest one fills the strip.
  auto* values = static_cast<QValueAxis*>(fChart->axes(Qt::Vertical).front());
  qreal top = 0;
  for (int i = 0; i < fSet->count(); ++i) top = std::max(top, fSet->at(i));
  values->setRange(0, top > 0 ? top : 1);
}

void TFFTStrip::Clear() {
  TXYList none;
  Show_Periods(none);
}

QList<qreal> TFFTStrip::Bar_Values() const {
  QList<qreal> values;
  for (int i = 0; i < fSet->count(); ++i) values << fSet->at(i);
  return values;
}

}  // namespace quarvel
