/*
 * Builds and refills the window of the spectral analysis: a Summary tab with a bar chart of the
 * strongest periods, a Details tab with a line curve, and a Close button that only hides the
 * window. Show_Spectrum copies the bins, titles both charts and calls Update_Charts, which fills
 * only the visible tab; later tab switches and Frq/Prd call Update_Charts again. The Details axes
 * are set only by Apply_Details_Axes, from the curve and the fields fLog, fAutoMinY/fMinY,
 * fAutoMinX/fMinX and fAutoMaxX/fMaxX, which each button, spin box and check box handler changes
 * before calling it. Two amplitude axes exist, and at most one is attached to the chart at a time.
 */
#include "ui/f_fftchart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/spectrum_sampler.h"
#include "engine/xy_list.h"
#include "foundation/format.h"
#include "foundation/program_options.h"
#include "foundation/progress.h"
#include "ui/busy_cursor.h"
#include "ui/period_bars.h"

namespace quarvel {

namespace {

// Serves as the X title of the Summary bars and of the Details curve in period mode.
const char* const kPeriodTitle = "Length of period in sectors";

// The chart has no legend and square corners; the QChartView that gets it takes ownership.
QChart* Flat_Chart(const QString& Title) {
  auto* chart = new QChart;
  chart->setTitle(Title);
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  return chart;
}

// A checkable, flat button; Down gives its first state. The pairs go into QButtonGroups, which are
// exclusive by default, so checking one unchecks the other.
QToolButton* Toggle_Button(const QString& Caption, const char* Name, bool Down) {
  auto* button = new QToolButton;
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Caption);
  button->setCheckable(true);
  button->setChecked(Down);
  button->setAutoRaise(true);
  return button;
}

// The value is read as a percentage of the curve's X range, hence 0..100.
QSpinBox* Up_Down(const char* Name, int Position) {
  auto* up_down = new QSpinBox;
  up_down->setObjectName(QString::fromLatin1(Name));
  up_down->setRange(0, 100);
  up_down->setSingleStep(1);
  up_down->setValue(Position);
  return up_down;
}

// Starts ticked to match fAutoMinX and fAutoMaxX, which also start true; CaptionLeft puts "Auto"
// left of the box.
QCheckBox* Auto_Box(const char* Name, bool CaptionLeft) {
  auto* box = new QCheckBox(QStringLiteral("Auto"));
  box->setObjectName(QString::fromLatin1(Name));
  box->setChecked(true);
  if (CaptionLeft) box->setLayoutDirection(Qt::RightToLeft);
  return box;
}

}  // namespace

// Qt::Window makes the form a separate top-level window even when it has a parent.
Tf_fftchart::Tf_fftchart(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("f_fftchart"));
  setWindowTitle(QString::fromLatin1(kCaption));
  resize(kClientWidth, kClientHeight);

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setDocumentMode(true);
  Build_Summary();
  Build_Details();
  PageControl1->setCurrentWidget(TabSheet_Summary);
  // Connected only after both tabs exist, so adding the first tab, which makes it current, does
  // not run Update_Charts on an unbuilt window.
  connect(PageControl1, &QTabWidget::currentChanged, this, &Tf_fftchart::PageControl1Change);

  Panel_Bottom = new QWidget;
  Panel_Bottom->setObjectName(QStringLiteral("Panel_Bottom"));
  Panel_Bottom->setFixedHeight(kBottomPanelHeight);
  auto* bottom = new QHBoxLayout(Panel_Bottom);
  BitBtn1 = new QPushButton(QStringLiteral("Close"));
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  bottom->addStretch(1);
  // Hiding keeps the window, its spectrum and its axis settings for the next Show_Spectrum.
  connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl1, 1);
  layout->addWidget(Panel_Bottom);
}

void Tf_fftchart::Build_Summary() {
  TabSheet_Summary = new QWidget;
  TabSheet_Summary->setObjectName(QStringLiteral("TabSheet_Summary"));
  QChart* chart = Flat_Chart(QStringLiteral("TChart"));
  Series2 = new QBarSeries;
  // One red set whose values and category labels are filled by Show_Period_Bars.
  fBars2 = new QBarSet(QString());
  fBars2->setColor(Qt::red);
  Series2->append(fBars2);
  chart->addSeries(Series2);
  fAxisX2 = new QBarCategoryAxis;
  fAxisX2->setTitleText(QString::fromLatin1(kPeriodTitle));
  chart->addAxis(fAxisX2, Qt::AlignBottom);
  Series2->attachAxis(fAxisX2);
  fAxisY2 = new QValueAxis;
  fAxisY2->setTitleText(QStringLiteral("Amplitude"));
  chart->addAxis(fAxisY2, Qt::AlignLeft);
  Series2->attachAxis(fAxisY2);
  Chart2 = new QChartView(chart);
  Chart2->setObjectName(QStringLiteral("Chart2"));
  auto* layout = new QVBoxLayout(TabSheet_Summary);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart2);
  PageControl1->addTab(TabSheet_Summary, QStringLiteral("Summary"));
}

void Tf_fftchart::Build_Details() {
  Tabsheet_Details = new QWidget;
  Tabsheet_Details->setObjectName(QStringLiteral("Tabsheet_Details"));
  QChart* chart = Flat_Chart(QString::fromLatin1(kCaption));
  Series1 = new QLineSeries;
  Series1->setColor(Qt::red);
  Series1->setPointsVisible(true);
  Series1->setMarkerSize(2);
  // Each point is labelled with its X value: a period or a bin number.
  Series1->setPointLabelsFormat(QStringLiteral("@xPoint"));
  Series1->setPointLabelsVisible(true);
  chart->addSeries(Series1);
  fAxisX1 = new QValueAxis;
  fAxisX1->setTitleText(QStringLiteral("Frequency"));
  chart->addAxis(fAxisX1, Qt::AlignBottom);
  Series1->attachAxis(fAxisX1);
  fLinAxisY1 = new QValueAxis;
  fLinAxisY1->setTitleText(QStringLiteral("Amplitude"));
  chart->addAxis(fLinAxisY1, Qt::AlignLeft);
  Series1->attachAxis(fLinAxisY1);
  // Kept by the window while the linear axis is in use.
  fLogAxisY1 = new QLogValueAxis(this);
  fLogAxisY1->setTitleText(QStringLiteral("Amplitude"));
  fLogAxisY1->setBase(10);
  fLogAxisY1->setLabelFormat(QStringLiteral("%g"));
  Chart1 = new QChartView(chart);
  Chart1->setObjectName(QStringLiteral("Chart1"));

  // Lin starts checked to match fLog false, and Prd starts checked, so Details opens in period
  // mode.
  SB_Lin = Toggle_Button(QStringLiteral("Lin"), "SB_Lin", true);
  SB_Log = Toggle_Button(QStringLiteral("Log"), "SB_Log", false);
  auto* amplitude = new QButtonGroup(this);
  amplitude->addButton(SB_Lin);
  amplitude->addButton(SB_Log);
  SB_Frequence = Toggle_Button(QStringLiteral("Frq"), "SB_Frequence", false);
  SB_Period = Toggle_Button(QStringLiteral("Prd"), "SB_Period", true);
  auto* horizontal = new QButtonGroup(this);
  horizontal->addButton(SB_Frequence);
  horizontal->addButton(SB_Period);
  // Max at 100 and Min at 0 stand for the whole X range of the curve.
  UpDown_Max = Up_Down("UpDown_Max", 100);
  CB_AutoMax = Auto_Box("CB_AutoMax", true);
  CB_AutoMin = Auto_Box("CB_AutoMin", false);
  UpDown_Min = Up_Down("UpDown_Min", 0);

  // The controls stand on the chart: Lin above Log at the top left, the range controls of
  // the maximum with Frq and Prd at the bottom left, those of the minimum at the bottom right.
  auto* on_chart = new QGridLayout(Chart1);
  on_chart->addWidget(SB_Lin, 0, 0);
  on_chart->addWidget(SB_Log, 1, 0);
  on_chart->setRowStretch(2, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(UpDown_Max);
  bottom->addWidget(CB_AutoMax);
  bottom->addWidget(SB_Frequence);
  bottom->addWidget(SB_Period);
  bottom->addStretch(1);
  bottom->addWidget(CB_AutoMin);
  bottom->addWidget(UpDown_Min);
  // Row 2 stretches to push this row to the bottom, and column 1 stretches so Lin and Log stay
  // narrow at the left.
  on_chart->addLayout(bottom, 3, 0, 1, 2);
  on_chart->setColumnStretch(1, 1);

  connect(SB_Log, &QToolButton::clicked, this, &Tf_fftchart::SB_LogClick);
  connect(SB_Lin, &QToolButton::clicked, this, &Tf_fftchart::SB_LinClick);
  connect(SB_Frequence, &QToolButton::clicked, this, &Tf_fftchart::SB_FrequenceClick);
  // Frq and Prd share one handler, because Fill_Details reads the state of SB_Period itself.
  connect(SB_Period, &QToolButton::clicked, this, &Tf_fftchart::SB_FrequenceClick);
  connect(UpDown_Min, &QSpinBox::valueChanged, this, &Tf_fftchart::UpDown_MinClick);
  connect(UpDown_Max, &QSpinBox::valueChanged, this, &Tf_fftchart::UpDown_MaxClick);
  connect(CB_AutoMin, &QCheckBox::toggled, this, &Tf_fftchart::CB_AutoMinClick);
  connect(CB_AutoMax, &QCheckBox::toggled, this, &Tf_fftchart::CB_AutoMaxClick);

  auto* layout = new QVBoxLayout(Tabsheet_Details);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart1);
  PageControl1->addTab(Tabsheet_Details, QStringLiteral("Details"));
}

void Tf_fftchart::Show_Spectrum(std::span<const TFFTComplex> ASpectrum, int64_t Sec) {
  {
    // Opening the Summary here is no change of the user's: it refills nothing by itself.
    const QSignalBlocker quiet(PageControl1);
    PageControl1->setCurrentWidget(TabSheet_Summary);
  }
  // Example: 1536 bins from sector 100 give "sectors 100 to 1635 (1536 sectors total)".
  const auto n = static_cast<int64_t>(ASpectrum.size());
  const QString title = QString::fromStdString(
      Format("FFT Analysis for sectors %d to %d (%d sectors total)", {Sec, Sec + n - 1, n}));
  Chart1->chart()->setTitle(title);
  Chart2->chart()->setTitle(Chart1->chart()->title());
  // Copied, so the charts can be refilled later, when tabs or modes change.
  Spectrum.assign(ASpectrum.begin(), ASpectrum.end());
  Update_Charts();
  // Show, raise and activate bring a window that is already open to the front as well.
  show();
  raise();
  activateWindow();
}

void Tf_fftchart::Update_Charts() {
  // The busy cursor is held for the whole fill.
  const TBusyCursor busy;
  if (PageControl1->currentWidget() == TabSheet_Summary)
    Fill_Summary();
  else
    Fill_Details();
}

// Bin i stands for a period of n/i sectors. Bins 0 and 1 are skipped, and only periods below
// FilterPeriod are kept. Example: with n = 1536, bin 2 gives 768 and bin 768 gives 2. A filter of
// 0 or less keeps nothing.
void Tf_fftchart::Fill_Summary() {
  TXYList list;
  const auto n = static_cast<int64_t>(Spectrum.size());
  const int32_t filter = Program_Options().FilterPeriod;
  for (int64_t i = 2; i <= n / 2; ++i) {
    const double period = static_cast<double>(n) / static_cast<double>(i);
    if (period < filter) list.AddXY(period, Bin_Magnitude(Spectrum[static_cast<size_t>(i)]));
  }
  list.Sort_By_Y_Descending();
  // The list is sorted strongest first and handed over with kSummaryBars; the labels that come
  // back are kept for Summary_Labels.
  fSummaryLabels = Show_Period_Bars(list, kSummaryBars, *fBars2, *fAxisX2);
  qreal top = 0;
  for (int i = 0; i < fBars2->count(); ++i) top = std::max(top, fBars2->at(i));
  // An empty or all-zero set still gets the range 0..1 instead of an empty one.
  fAxisY2->setRange(0, top > 0 ? top : 1);
}

void Tf_fftchart::Fill_Details() {
  const auto n = static_cast<int64_t>(Spectrum.size());
  // Period mode starts at bin 2 like the Summary; frequency mode starts at bin 0. Example: n = 8
  // in period mode gives the X values 4, 2.67 and 2 from bins 2, 3 and 4.
  const bool period = SB_Period->isChecked();
  fAxisX1->setTitleText(period ? QString::fromLatin1(kPeriodTitle)
                               : QStringLiteral("Frequency in sectors"));
  QList<QPointF> points;
  // Before the first analysis there is no bin, not even bin 0.
  for (int64_t i = period ? 2 : 0; i <= n / 2 && i < n; ++i) {
    const double x =
        period ? static_cast<double>(n) / static_cast<double>(i) : static_cast<double>(i);
    points.append(QPointF(x, Bin_Magnitude(Spectrum[static_cast<size_t>(i)])));
    // A long curve can be stopped; it keeps the points added so far.
    if (Escape_Pressed("", true)) break;
  }
  // Periods fall as the bin rises; the curve keeps its X values ascending.
  if (period) std::reverse(points.begin(), points.end());
  // Replaces the whole curve in one step.
  Series1->replace(points);
  // Run after every fill, because the X range changes with n and with the mode.
  Apply_Details_Axes();
}

// Reads the series, so it reflects the last fill, not Spectrum.
void Tf_fftchart::Curve_X_Range(double& MinX, double& MaxX) const {
  MinX = 0;
  MaxX = 0;
  const QList<QPointF> points = Series1->points();
  if (points.isEmpty()) return;
  MinX = points.front().x();
  MaxX = points.front().x();
  for (const QPointF& p : points) {
    MinX = std::min(MinX, p.x());
    MaxX = std::max(MaxX, p.x());
  }
}

// What the axis shows now, whether automatic or set by hand.
double Tf_fftchart::Shown_Min_X() const {
  return fAxisX1->min();
}

double Tf_fftchart::Shown_Max_X() const {
  return fAxisX1->max();
}

// A Y minimum set by hand is returned as stored. An automatic one is the lowest Y, or for a log
// axis the lowest positive Y; an empty curve gives 0, or kLogFloor on a log axis.
double Tf_fftchart::Amplitude_Min() const {
  if (!fAutoMinY) return fMinY;
  const QList<QPointF> points = Series1->points();
  double lowest = std::numeric_limits<double>::infinity();
  double lowest_positive = std::numeric_limits<double>::infinity();
  for (const QPointF& p : points) {
    lowest = std::min(lowest, p.y());
    if (p.y() > 0) lowest_positive = std::min(lowest_positive, p.y());
  }
  // A logarithmic axis left automatic can only start at a value above 0.
  if (fLog) return std::isinf(lowest_positive) ? kLogFloor : lowest_positive;
  return std::isinf(lowest) ? 0 : lowest;
}

void Tf_fftchart::Apply_Details_Axes() {
  double min_x = 0;
  double max_x = 0;
  Curve_X_Range(min_x, max_x);
  const double lo_x = fAutoMinX ? min_x : fMinX;
  double hi_x = fAutoMaxX ? max_x : fMaxX;
  // Keeps the axis from being empty or inverted. Example: an empty curve gives 0..1, and a
  // hand-set minimum of 500 above an automatic maximum of 400 gives 500..501.
  if (hi_x <= lo_x) hi_x = lo_x + 1;
  fAxisX1->setRange(lo_x, hi_x);

  // The largest Y, or 0 for an empty curve.
  double top = 0;
  for (const QPointF& p : Series1->points()) top = std::max(top, p.y());
  const double lo_y = Amplitude_Min();
  QChart* chart = Chart1->chart();
  QAbstractAxis* wanted = fLog ? static_cast<QAbstractAxis*>(fLogAxisY1) : fLinAxisY1;
  QAbstractAxis* other = fLog ? static_cast<QAbstractAxis*>(fLinAxisY1) : fLogAxisY1;
  // Swaps the Y axes only when the wanted one is not attached yet. removeAxis hands the removed
  // axis back to the caller, so it is parented to the window to stay alive until it is swapped
  // back.
  if (!Series1->attachedAxes().contains(wanted)) {
    chart->removeAxis(other);
    other->setParent(this);
    chart->addAxis(wanted, Qt::AlignLeft);
    Series1->attachAxis(wanted);
  }
  // A flat or empty curve gets one decade on a log axis and one unit on a linear one. Example: an
  // empty log curve gives 0.001..0.01.
  if (fLog)
    fLogAxisY1->setRange(lo_y, top > lo_y ? top : lo_y * 10);
  else
    fLinAxisY1->setRange(lo_y, top > lo_y ? top : lo_y + 1);
}

void Tf_fftchart::SB_LogClick() {
  // fLog is still false here, so this checks the linear minimum. An empty curve, or any Y at or
  // below 0, makes kLogFloor a hand-set minimum, since a log axis cannot start there.
  if (Amplitude_Min() <= 0) {
    fAutoMinY = false;
    fMinY = kLogFloor;
  }
  fLog = true;
  Apply_Details_Axes();
}

void Tf_fftchart::SB_LinClick() {
  fLog = false;
  // Drops a kLogFloor minimum set by the Log button, so the linear axis again starts at the lowest
  // Y.
  fAutoMinY = true;
  Apply_Details_Axes();
}

void Tf_fftchart::UpDown_MinClick() {
  double min_x = 0;
  double max_x = 0;
  Curve_X_Range(min_x, max_x);
  fAutoMinX = false;
  // When the box was ticked, this runs CB_AutoMinClick, which applies the shown minimum first; the
  // next line then overwrites fMinX, so the spin box value wins.
  CB_AutoMin->setChecked(false);
  // Example: a curve from X 2 to 768 with the value 25 gives 2 + 766 × 25 / 100 = 193.5.
  fMinX = min_x + (max_x - min_x) * UpDown_Min->value() / 100;
  Apply_Details_Axes();
}

void Tf_fftchart::UpDown_MaxClick() {
  double min_x = 0;
  double max_x = 0;
  Curve_X_Range(min_x, max_x);
  fAutoMaxX = false;
  CB_AutoMax->setChecked(false);
  // Example: a curve from X 2 to 768 with the value 75 gives 768 − 25 × 766 / 100 = 576.5.
  fMaxX = max_x - (100 - UpDown_Max->value()) * (max_x - min_x) / 100;
  Apply_Details_Axes();
}

void Tf_fftchart::CB_AutoMinClick() {
  fAutoMinX = CB_AutoMin->isChecked();
  // A range end no longer automatic stays where it is shown.
  if (!fAutoMinX) fMinX = Shown_Min_X();
  Apply_Details_Axes();
}

void Tf_fftchart::CB_AutoMaxClick() {
  fAutoMaxX = CB_AutoMax->isChecked();
  // Same as the minimum: an end that is no longer automatic keeps the value on the axis now.
  if (!fAutoMaxX) fMaxX = Shown_Max_X();
  Apply_Details_Axes();
}

void Tf_fftchart::SB_FrequenceClick() {
  // Refills only the visible tab; while the Summary is shown, the curve is rebuilt when Details is
  // opened.
  Update_Charts();
}

void Tf_fftchart::PageControl1Change() {
  // Fills the newly visible tab from the stored spectrum.
  Update_Charts();
}

}  // namespace quarvel
