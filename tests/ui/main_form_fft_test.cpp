// The main window's spectral analysis on a real image: the strip of the strongest periods while
// hovering, and the "FFT analysis" command. From sector 30 on every third sector of the test
// image is one repeated byte, so in the entropy view the run has a period of 3 sectors.
#include <QBarSet>
#include <QChart>
#include <QChartView>

#include "engine/xy_list.h"
#include "fixtures/options_scope.h"
#include "main_form_fixture.h"
#include "ui/f_fftchart.h"
#include "ui/fft_strip.h"
#include "ui/period_bars.h"

namespace quarvel::test {
namespace {

using testing::TOptionsScope;

class MainFormFFTTest : public MainFormTest {
 protected:
  TOptionsScope Options;
};

TEST_F(MainFormFFTTest, HoverShowsTheFourStrongestPeriodsInTheStrip) {
  Start({Image("a.img", 2000)});
  TFFTStrip* strip = Form->FFT_Strip();
  const QSize map_size = Form->Map_Box()->size();
  struct TCase {
    const char* name;
    bool hot;
    int32_t rate;
    int bars;  // -1: no strip
  } cases[] = {
      {"N = 1536", true, 1536, 4},
      {"no candidate period for N = 100", true, 100, 0},
      {"N = 512", true, 512, 4},
      {"hot tracking off", false, 1536, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options->HotFFT = c.hot;
    Options->SampleRate = c.rate;
    Hover(100);
    ASSERT_EQ(100, Form->Get_LastSector());
    EXPECT_EQ(c.bars >= 0, strip->isVisible());
    if (c.bars < 0) continue;
    const std::unique_ptr<TXYList> expected = Map().FFT_This(false, 100);
    ASSERT_NE(expected, nullptr);
    expected->Sort_By_Y_Descending();
    QStringList labels;
    QList<qreal> values;
    for (int i = 0; i < c.bars; ++i) {
      labels << Period_Label(expected->X(i));
      values << expected->Y(i);
    }
    EXPECT_EQ(labels, strip->Bar_Labels());
    EXPECT_EQ(values, strip->Bar_Values());
    // 3 divides 1536, so period 3 is a candidate there, and the strongest.
    if (c.rate == 1536) {
      EXPECT_EQ("  3.0", strip->Bar_Labels().front());
    }
  }
  // Showing and hiding the strip leaves the map as large as it was.
  EXPECT_EQ(map_size, Form->Map_Box()->size());
}

TEST_F(MainFormFFTTest, TheCommandShowsTheRunFromTheHoveredSectorInTheChartWindow) {
  Options->SampleRate = 1536;
  Options->HotFFT = false;
  // Without a drive there is nothing to analyse.
  Form = std::make_unique<Tmainform>();
  EXPECT_FALSE(Act("Action_FFT")->isEnabled());
  Form.reset();
  Start({Image("a.img", 2000)});
  EXPECT_TRUE(Act("Action_FFT")->isEnabled());
  Hover(100);
  Act("Action_FFT")->trigger();
  Settle();
  Tf_fftchart* chart = Form->FFT_Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ("FFT Analysis for sectors 100 to 1635 (1536 sectors total)",
            chart->Summary_Chart()->chart()->title());
  EXPECT_EQ(1536u, chart->Get_Spectrum().size());
  ASSERT_FALSE(chart->Summary_Labels().isEmpty());
  EXPECT_EQ("  3.0", chart->Summary_Labels().front());
}

}  // namespace
}  // namespace quarvel::test
