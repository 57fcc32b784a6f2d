// The FFT chart window over spectra whose magnitudes a test chooses: the Summary's strongest
// periods below the filter, the Details curve over period or frequency, the amplitude and
// range controls, and what stays from one analysis to the next.
#include "ui/f_fftchart.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QValueAxis>
#include <climits>
#include <functional>
#include <vector>

#include "engine/xy_list.h"
#include "fixtures/options_scope.h"
#include "fixtures/scripted_interaction.h"
#include "ui/fft_strip.h"
#include "ui/period_bars.h"

namespace quarvel {
namespace {

using testing::TOptionsScope;

// N bins, bin i of magnitude Magnitude(i) (split between the real and imaginary part).
std::vector<TFFTComplex> Spectrum_Of(int N, const std::function<double(int)>& Magnitude) {
  std::vector<TFFTComplex> bins(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    const auto m = static_cast<float>(Magnitude(i) / std::sqrt(2.0));
    bins[static_cast<size_t>(i)] = {m, -m};
  }
  return bins;
}

template <class T>
T* Child(const QWidget& Window, const char* Name) {
  auto* child = Window.findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(child, nullptr) << Name;
  return child;
}

class FFTChartTest : public ::testing::Test {
 protected:
  // Opens the Details tab and shows its curve in frequency ("Frq") or period length ("Prd").
  void Details(bool Frequency) {
    Form.Pages()->setCurrentIndex(1);
    Child<QToolButton>(Form, Frequency ? "SB_Frequence" : "SB_Period")->click();
  }
  QList<QPointF> Curve() const { return Form.Details_Series()->points(); }
  QString Horizontal_Title() const { return Form.Details_X_Axis()->titleText(); }

  TOptionsScope Options;
  Tf_fftchart Form;
};

TEST_F(FFTChartTest, StartsAsTheEmptyWindowWithSummaryOpen) {
  EXPECT_EQ("FFT Analysis", Form.windowTitle());
  EXPECT_EQ(QSize(885, 584), Form.size());
  EXPECT_FALSE(Form.isVisible());
  ASSERT_EQ(2, Form.Pages()->count());
  EXPECT_EQ("Summary", Form.Pages()->tabText(0));
  EXPECT_EQ("Details", Form.Pages()->tabText(1));
  EXPECT_EQ(0, Form.Pages()->currentIndex());
  EXPECT_EQ("TChart", Form.Summary_Chart()->chart()->title());
  EXPECT_EQ("FFT Analysis", Form.Details_Chart()->chart()->title());
  EXPECT_EQ("Frequency", Horizontal_Title());
  EXPECT_TRUE(Child<QToolButton>(Form, "SB_Lin")->isChecked());
  EXPECT_TRUE(Child<QToolButton>(Form, "SB_Period")->isChecked());
  EXPECT_EQ(100, Child<QSpinBox>(Form, "UpDown_Max")->value());
  EXPECT_EQ(0, Child<QSpinBox>(Form, "UpDown_Min")->value());
  EXPECT_TRUE(Child<QCheckBox>(Form, "CB_AutoMin")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(Form, "CB_AutoMax")->isChecked());
  EXPECT_EQ(41, Child<QWidget>(Form, "Panel_Bottom")->height());
  const auto bins = Spectrum_Of(64, [](int i) { return i; });
  Form.Show_Spectrum(bins, 0);
  EXPECT_TRUE(Form.isVisible());
  Child<QPushButton>(Form, "BitBtn1")->click();
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(FFTChartTest, EveryAnalysisTitlesBothChartsAndOpensTheSummary) {
  Details(true);
  const auto bins = Spectrum_Of(1536, [](int i) { return i % 7; });
  Form.Show_Spectrum(bins, 100);
  EXPECT_EQ(0, Form.Pages()->currentIndex());
  EXPECT_EQ("FFT Analysis for sectors 100 to 1635 (1536 sectors total)",
            Form.Details_Chart()->chart()->title());
  EXPECT_EQ(Form.Details_Chart()->chart()->title(), Form.Summary_Chart()->chart()->title());
  EXPECT_EQ(1536u, Form.Get_Spectrum().size());
}

// Magnitudes fall with the bin, so the strongest periods are the longest ones the filter lets
// through.
TEST_F(FFTChartTest, SummaryShowsTheTenStrongestPeriodsBelowTheFilter) {
  struct TCase {
    int n;
    int32_t filter;
    QStringList labels;
  } cases[] = {
      {1536,
       INT_MAX,
       {"768.0", "512.0", "384.0", "307.2", "256.0", "219.4", "192.0", "170.7", "153.6", "139.6"}},
      // Periods below 100: bins from 16 on.
      {1536,
       100,
       {" 96.0", " 90.4", " 85.3", " 80.8", " 76.8", " 73.1", " 69.8", " 66.8", " 64.0", " 61.4"}},
      // A period equal to the filter is left out.
      {1536,
       96,
       {" 90.4", " 85.3", " 80.8", " 76.8", " 73.1", " 69.8", " 66.8", " 64.0", " 61.4", " 59.1"}},
      {16, 5, {"  4.0", "  3.2", "  2.7", "  2.3", "  2.0"}},
      {1536, 2, {}},  // no period is shorter than 2
      {3, INT_MAX, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.n);
    Options->FilterPeriod = c.filter;
    const auto bins = Spectrum_Of(c.n, [](int i) { return 5000 - i; });
    Form.Show_Spectrum(bins, 0);
    EXPECT_EQ(c.labels, Form.Summary_Labels());
    ASSERT_EQ(c.labels.size(), Form.Summary_Bars()->count());
    for (int b = 0; b < Form.Summary_Bars()->count(); ++b) {
      // The bar of period N / i stands as high as bin i is strong.
      const double i = std::round(c.n / c.labels[b].toDouble());
      EXPECT_NEAR(5000 - i, Form.Summary_Bars()->at(b), 0.01);
    }
  }
}

TEST_F(FFTChartTest, DetailsCurveOverPeriodOrFrequency) {
  const auto bins = Spectrum_Of(100, [](int i) { return 1 + i % 3; });
  Form.Show_Spectrum(bins, 7);
  // Opening the tab fills the curve: over the period, bins 2 to 50, X ascending.
  Form.Pages()->setCurrentIndex(1);
  EXPECT_EQ("Length of period in sectors", Horizontal_Title());
  QList<QPointF> curve = Curve();
  ASSERT_EQ(49, curve.size());
  EXPECT_DOUBLE_EQ(2.0, curve.front().x());  // bin 50
  EXPECT_DOUBLE_EQ(50.0, curve.back().x());  // bin 2
  EXPECT_NEAR(1 + 50 % 3, curve.front().y(), 1e-4);
  EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end(),
                             [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
  // Over the frequency: N div 2 + 1 points from bin 0.
  Details(true);
  EXPECT_EQ("Frequency in sectors", Horizontal_Title());
  curve = Curve();
  ASSERT_EQ(51, curve.size());
  for (int i = 0; i <= 50; ++i) {
    EXPECT_EQ(i, curve[i].x());
    EXPECT_NEAR(1 + i % 3, curve[i].y(), 1e-4);
  }
  // A run too short for any period leaves the period curve empty.
  const auto short_bins = Spectrum_Of(3, [](int i) { return i; });
  Form.Show_Spectrum(short_bins, 0);
  Details(false);
  EXPECT_TRUE(Curve().isEmpty());
}

TEST_F(FFTChartTest, LogStartsAtTheFloorOnlyWhereTheAxisStartsAtZero) {
  struct TCase {
    double bin0;           // magnitude of bin 0, the smallest of the curve
    double min_after_log;  // lower end of the amplitude axis once Log is pressed
    bool fixed;            // that end no longer automatic
  } cases[] = {{0.0, 0.001, true}, {0.25, 0.25, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bin0);
    const auto bins = Spectrum_Of(64, [&](int i) { return i == 0 ? c.bin0 : 1 + i; });
    Form.Show_Spectrum(bins, 0);
    Details(true);
    EXPECT_NEAR(c.bin0, Form.Amplitude_Min(), 1e-6);
    Child<QToolButton>(Form, "SB_Log")->click();
    EXPECT_TRUE(Form.Amplitude_Is_Log());
    EXPECT_NEAR(c.min_after_log, Form.Amplitude_Min(), 1e-6);
    EXPECT_EQ(c.fixed, !Form.Amplitude_Auto_Min());
    const auto axes = Form.Details_Series()->attachedAxes();
    const auto* log_axis = qobject_cast<QLogValueAxis*>(axes.back());
    ASSERT_NE(log_axis, nullptr);
    EXPECT_NEAR(c.min_after_log, log_axis->min(), 1e-6);
    EXPECT_NEAR(33, log_axis->max(), 1e-4);
    // Lin makes the axis linear and automatic again.
    Child<QToolButton>(Form, "SB_Lin")->click();
    EXPECT_FALSE(Form.Amplitude_Is_Log());
    EXPECT_TRUE(Form.Amplitude_Auto_Min());
    const auto* lin_axis = qobject_cast<QValueAxis*>(Form.Details_Series()->attachedAxes().back());
    ASSERT_NE(lin_axis, nullptr);
    EXPECT_NEAR(c.bin0, lin_axis->min(), 1e-6);
  }
}

TEST_F(FFTChartTest, UpDownsNarrowTheHorizontalRangeAndAutoRestoresIt) {
  const auto bins = Spectrum_Of(100, [](int i) { return i; });
  Form.Show_Spectrum(bins, 0);
  Details(true);  // X from 0 to 50
  QValueAxis* x = Form.Details_X_Axis();
  EXPECT_EQ(0, x->min());
  EXPECT_EQ(50, x->max());
  auto* min_box = Child<QCheckBox>(Form, "CB_AutoMin");
  auto* max_box = Child<QCheckBox>(Form, "CB_AutoMax");
  Child<QSpinBox>(Form, "UpDown_Min")->setValue(50);
  EXPECT_EQ(25, x->min());  // halfway between the smallest and the largest X
  EXPECT_FALSE(min_box->isChecked());
  Child<QSpinBox>(Form, "UpDown_Max")->setValue(80);
  EXPECT_EQ(40, x->max());
  EXPECT_FALSE(max_box->isChecked());
  // The fixed ends stay for the next analysis; ticking Auto gives each back to the curve.
  const auto longer = Spectrum_Of(200, [](int i) { return i; });
  Form.Show_Spectrum(longer, 0);
  Form.Pages()->setCurrentIndex(1);
  EXPECT_TRUE(Child<QToolButton>(Form, "SB_Frequence")->isChecked());
  EXPECT_EQ(25, x->min());
  EXPECT_EQ(40, x->max());
  min_box->setChecked(true);
  EXPECT_EQ(0, x->min());
  max_box->setChecked(true);
  EXPECT_EQ(100, x->max());
}

TEST_F(FFTChartTest, EscapeWhileTheCurveFillsKeepsThePointsSoFar) {
  testing::TScriptedInteraction ui;
  const auto bins = Spectrum_Of(64, [](int i) { return i; });
  Form.Show_Spectrum(bins, 0);
  Details(true);
  ASSERT_EQ(33, Curve().size());
  // Escape is found down after the third point and Yes stops the curve there.
  for (bool down : {false, false, true, false}) ui.Press_Escape(down);
  ui.Answer(mrYes);
  Details(false);
  EXPECT_EQ(3, Curve().size());
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Do you want to cancel?", ui.Messages[0].Msg);
  // No goes on to the end.
  for (bool down : {true, false}) ui.Press_Escape(down);
  ui.Answer(mrNo);
  Details(true);
  EXPECT_EQ(33, Curve().size());
  EXPECT_EQ(2u, ui.Messages.size());
}

TEST(FFTStrip, ShowsAtMostFourBarsAndKeepsBarsOfTheSameLabelApart) {
  TFFTStrip strip;
  TXYList list;
  for (auto [x, y] : {std::pair{2.19, 9.0}, {2.21, 8.0}, {96.0, 7.0}, {192.0, 6.0}, {8.0, 5.0}})
    list.AddXY(x, y);
  strip.Show_Periods(list);
  EXPECT_EQ((QStringList{"  2.2", "  2.2", " 96.0", "192.0"}), strip.Bar_Labels());
  EXPECT_EQ((QList<qreal>{9, 8, 7, 6}), strip.Bar_Values());
  // Two periods that read alike still get a category each, or the bars would lose their labels.
  auto* axis = qobject_cast<QBarCategoryAxis*>(strip.Chart()->axes(Qt::Horizontal).front());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(4, axis->count());
  EXPECT_EQ(" 96.0", axis->at(2));
  // The same periods in the same order with other strengths: the bars take the new heights.
  list.Reset();
  for (auto [x, y] : {std::pair{2.19, 4.0}, {2.21, 3.0}, {96.0, 2.0}, {192.0, 1.0}})
    list.AddXY(x, y);
  strip.Show_Periods(list);
  EXPECT_EQ((QList<qreal>{4, 3, 2, 1}), strip.Bar_Values());
  EXPECT_EQ(4, axis->count());
  strip.Clear();
  EXPECT_TRUE(strip.Bar_Labels().isEmpty());
  EXPECT_TRUE(strip.Bar_Values().isEmpty());
}

TEST(PeriodLabels, WidthFiveAndOneDecimal) {
  EXPECT_EQ(" 96.0", Period_Label(96));
  EXPECT_EQ("192.0", Period_Label(192));
  EXPECT_EQ("  8.0", Period_Label(8));
  EXPECT_EQ("  2.2", Period_Label(2.19));
  EXPECT_EQ("1536.0", Period_Label(1536));
}

}  // namespace
}  // namespace quarvel
