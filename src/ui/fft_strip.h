// TFFTStrip: the small bar chart in the main window's footer that shows, while the mouse moves
// over the map, the four strongest periods of the run of sectors under it: red bars labelled
// with the period length, no title, legend or axis lines, beside a vertical "FFT" caption.
#pragma once

#include <QStringList>
#include <QWidget>

class QBarCategoryAxis;
class QBarSet;
class QChart;

namespace quarvel {

class TXYList;

class TFFTStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBars = 4;

  explicit TFFTStrip(QWidget* parent = nullptr);

  // Shows the first four (or fewer) entries of Sorted, strongest first, as bars.
  void Show_Periods(const TXYList& Sorted);
  // Removes every bar.
  void Clear();

  // What the bars show, left to right.
  QList<qreal> Bar_Values() const;
  QStringList Bar_Labels() const { return fLabels; }
  QChart* Chart() const { return fChart; }

 private:
  QChart* fChart = nullptr;
  QBarSet* fSet = nullptr;
  QBarCategoryAxis* fAxis = nullptr;
  QStringList fLabels;
};

}  // namespace quarvel
