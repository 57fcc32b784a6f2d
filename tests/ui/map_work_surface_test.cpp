// The map as a working surface, in the real window: keys and wheel move and zoom the map (row and
// scale checked through the handler), "Go to..." with every input form and with bad input, the
// partition overlay over the demo disk, and a Shift+drag selection with its figures.
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>

#include "engine/colors.h"
#include "engine/map_overlay_layout.h"
#include "engine/selection_stats.h"
#include "fixtures/source_scripts.h"
#include "main_form_fixture.h"
#include "ui/f_drvvi.h"
#include "ui/go_to_dialog.h"
#include "ui/map_navigation.h"
#include "ui/map_overlay.h"
#include "ui/map_work_surface.h"
#include "ui/partition_key.h"
#include "ui/qt_map_surface.h"
#include "ui/viewer_grid.h"
#include "ui/wait_window.h"
#include "ui_test_support.h"

namespace quarvel::test {
namespace {

// Fixture for the map work surface: it sends key, wheel and Shift+mouse events straight to the map
// box and reads the top row, the last possible top row and the sector viewer's row, so each test
// can trace a gesture to the map's state.
class MapWorkSurfaceTest : public MainFormTest {
 public:
  TMapWorkSurface& Work() const { return Form->Work_Surface(); }
  QWidget* Box() const { return Form->Map_Box(); }

  // Only a key press is sent, with no release.
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, K, M);
    QApplication::sendEvent(Box(), &press);
  }
  // Each notch is 120 units of vertical angle delta; a positive count turns the wheel away from
  // the user, which the cases expect to move the map up.
  void Wheel(int Notches, Qt::KeyboardModifiers M = Qt::NoModifier, QPoint At = {10, 10}) {
    QWheelEvent event(QPointF(At), QPointF(Box()->mapToGlobal(At)), QPoint(),
                      QPoint(0, 120 * Notches), Qt::NoButton, M, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Box(), &event);
  }
  // Every event carries Shift; Button is the button that changed and Held is what is still down
  // afterwards, so moves pass NoButton with LeftButton held.
  void Shift_Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QMouseEvent event(Type, QPointF(At), QPointF(Box()->mapToGlobal(At)), Button, Held,
                      Qt::ShiftModifier);
    QApplication::sendEvent(Box(), &event);
  }
  // The first row shown and the rows that can be first.
  int64_t Top() const { return Map().Top_Row(); }
  // Rows are the points divided by the width, rounded up, less the rows on screen: 1,000 points at
  // width 30 give 34 rows, and with 10 shown the last top is 24.
  int64_t Last_Top() const {
    const int64_t W = Map().Scaled_Width();
    return (Map().Get_PointsCount() + W - 1) / W - Map().Scaled_Height();
  }
  // The sector of the sector viewer's selected row.
  int64_t Viewer_Sector() const {
    // The grid's selected row is mapped back to a sector through the viewer's row table.
    const Tf_fdrvvi& v = *Form->Sector_Viewer();
    return v.Rows_Hex().Sector_Of(v.Grid_Hex()->Row());
  }
  // A sector is in view when its map row lies in the half-open range from the top row to the top
  // row plus the visible height.
  bool In_View(int64_t Sector) const {
    const int64_t row = Sector / Map().Scaled_Width();
    return row >= Top() && row < Top() + Map().Scaled_Height();
  }
};

// The cases run in order and each expects a top row derived from the one before, so reordering
// them changes what they test.
TEST_F(MapWorkSurfaceTest, KeysAndWheelMoveAndZoomThroughTheHandler) {
  Start({Image("nav.img", 20000)});
  ASSERT_NE(nullptr, Form->Get_Drive());
  // Large points: few sectors to evaluate per paint, and still many rows to move through.
  Map().Set_Scale(4);
  Form->Update_Actions();
  Settle();
  ASSERT_TRUE(Map().Can_Scroll());
  // Page and wheel rows are read after the scale is set; no case before the zoom cases changes the
  // scale, so these figures hold for every move.
  const int64_t page = Map().Page_Rows();
  const int64_t wheel = TMapNavigation::Wheel_Rows();
  // A null top function skips the row check, and a zero scale skips the scale check.
  const struct {
    const char* gesture;
    std::function<void(MapWorkSurfaceTest&)> act;
    std::function<int64_t(int64_t)> top;  // from the top row before
    int scale;                            // 0: unchanged
  } cases[] = {
      {"Down", [](auto& t) { t.Key(Qt::Key_Down); }, [](int64_t r) { return r + 1; }, 0},
      {"PgDn", [](auto& t) { t.Key(Qt::Key_PageDown); }, [&](int64_t r) { return r + page; }, 0},
      {"Up", [](auto& t) { t.Key(Qt::Key_Up); }, [](int64_t r) { return r - 1; }, 0},
      {"wheel towards the user", [](auto& t) { t.Wheel(-2); },
       [&](int64_t r) { return r + 2 * wheel; }, 0},
      {"wheel away", [](auto& t) { t.Wheel(1); }, [&](int64_t r) { return r - wheel; }, 0},
      {"Shift+wheel", [](auto& t) { t.Wheel(-1, Qt::ShiftModifier); },
       [&](int64_t r) { return r + page; }, 0},
      {"PgUp", [](auto& t) { t.Key(Qt::Key_PageUp); }, [&](int64_t r) { return r - page; }, 0},
      {"End", [](auto& t) { t.Key(Qt::Key_End); }, [&](int64_t) { return Last_Top(); }, 0},
      {"Down at the end", [](auto& t) { t.Key(Qt::Key_Down); }, [](int64_t r) { return r; }, 0},
      {"Home", [](auto& t) { t.Key(Qt::Key_Home); }, [](int64_t) { return 0; }, 0},
      {"Up at the start", [](auto& t) { t.Key(Qt::Key_Up); }, [](int64_t) { return 0; }, 0},
      {"+", [](auto& t) { t.Key(Qt::Key_Plus); }, nullptr, 5},
      {"-", [](auto& t) { t.Key(Qt::Key_Minus); }, nullptr, 4},
      {"Ctrl+wheel away", [](auto& t) { t.Wheel(1, Qt::ControlModifier); }, nullptr, 5},
      {"Ctrl+wheel towards", [](auto& t) { t.Wheel(-2, Qt::ControlModifier); }, nullptr, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    const int64_t before = Top();
    c.act(*this);
    // The gesture is handled through the event loop, so it is settled before the map is read.
    Settle(20);
    if (c.top) {
      EXPECT_EQ(Top(), c.top(before));
    }
    if (c.scale) {
      EXPECT_EQ(Map().Get_Scale(), c.scale);
    }
  }
  // The scale ends at 3, so zooming out is still possible.
  EXPECT_TRUE(Act("Action_ZoomOut")->isEnabled()) << "the actions follow the scale";
  // M switches the miniature on and off, as the toolbar button does.
  Key(Qt::Key_M);
  Settle(20);
  EXPECT_TRUE(Map().Is_Snapshot());
  EXPECT_TRUE(Act("Action_Snapshot")->isChecked());
  Key(Qt::Key_M);
  Settle(20);
  EXPECT_FALSE(Map().Is_Snapshot());
}

// The demo disk, built once for the tests that need its partitions.
class DemoDiskTest : public MapWorkSurfaceTest {
 protected:
  // If the script is missing or fails, fImage stays empty and SetUp skips each test in the suite.
  static void SetUpTestSuite() {
    const auto script = testing::Find_Source_Script("make-demo-image");
    if (script.empty()) return;
    fFolder = new testing::TTempFolder();
    const std::string image = *fFolder / "demo.img";
    // The script's output is discarded; only its exit status decides whether the image is used.
    if (std::system(("'" + script.string() + "' '" + image + "' >/dev/null 2>&1").c_str()) == 0)
      fImage = image;
  }
  static void TearDownTestSuite() {
    delete fFolder;
    fFolder = nullptr;
  }
  void SetUp() override {
    if (fImage.empty()) GTEST_SKIP() << "the demo disk could not be made (scripts/install-deps)";
    Start({fImage});
    ASSERT_NE(nullptr, Form->Get_Drive());
  }

  // Static, so the folder and image made once are shared by every test in the suite.
  static inline testing::TTempFolder* fFolder = nullptr;
  static inline std::string fImage;
};

TEST_F(DemoDiskTest, GoToEveryInputFormAndBadInput) {
  // Inputs cover partition numbers, plain and comma-grouped decimals, hex and a size suffix: "3M"
  // is 3 × 1,048,576 / 512 = 6,144 sectors, and "0x800" is 2,048.
  const struct {
    const char* input;
    int64_t sector;  // -1: refused
  } cases[] = {
      {"#3", 22528},  {"159744", 159744}, {"0x800", 2048}, {"3M", 6144},
      {"#6", 186368}, {"1,000", 1000},    {"#4", 157696},  {"#9", -1},
      {"?:", -1},     {"abc", -1},        {"", -1},        {"0x30000", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The state before the jump is kept so a refused input can be shown to leave the top row,
    // viewer row and mark unchanged.
    const int64_t top = Top();
    const int64_t viewer = Viewer_Sector();
    const int64_t marked = Work().Marked_Sector();
    EXPECT_EQ(Work().Go_To(c.input), c.sector >= 0);
    Settle(20);
    if (c.sector < 0) {
      EXPECT_EQ(Top(), top) << "nothing moves";
      EXPECT_EQ(Viewer_Sector(), viewer);
      EXPECT_EQ(Work().Marked_Sector(), marked);
      // A refused input still resolves to non-empty explanatory text.
      EXPECT_FALSE(Work().Resolve(c.input).Text.empty());
      continue;
    }
    EXPECT_TRUE(In_View(c.sector));
    EXPECT_EQ(Work().Marked_Sector(), c.sector);
    EXPECT_EQ(Viewer_Sector(), c.sector);
  }

  // The dialog: bad input is explained and the dialog stays; good input goes there.
  When_Modal_Shown([](QWidget* w) {
    auto* dialog = qobject_cast<TGoToDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->Edit()->setText(QStringLiteral("#7"));
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Message()->text(), QStringLiteral("There is no partition #7 on this drive."));
    dialog->Edit()->setText(QStringLiteral("#2"));
    dialog->accept();
  });
  Work().Action_GoTo->trigger();
  Settle(20);
  EXPECT_TRUE(In_View(6144));
  EXPECT_EQ(Work().Marked_Sector(), 6144);
}

TEST_F(DemoDiskTest, OverlayBandsAndOutlinesAtThePartitionStarts) {
  const TMapOverlayLayout& layout = Work().Overlay().Layout();
  ASSERT_EQ(layout.Count(), 5) << "the extended container has no band of its own";
  QStringList captions;
  for (const auto& e : Work().Key()->Entries()) captions << e.Caption;
  EXPECT_EQ(captions, QStringList({"#1", "#2", "#3", "#5", "#6"}));

  // Starts in band order; the extended container at #4 has no band, so these are #1, #2, #3, #5
  // and #6.
  const int64_t starts[] = {2048, 6144, 22528, 159744, 186368};
  for (int index = 0; index < 5; ++index) {
    const int64_t start = starts[index];
    SCOPED_TRACE(start);
    ASSERT_TRUE(Work().Go_To(std::to_string(start)));
    Settle(20);
    const QImage shown = Box()->grab().toImage();
    const TRaster24& raster = Map().Get_BitMap();
    const int64_t W = Map().Scaled_Width();
    const int scale = Map().Get_Scale();
    // Each map row is scale pixels high, so the start row's pixel row is its distance from the top
    // row times the scale.
    const int y = static_cast<int>((start / W - Top()) * scale);
    const TColor color = TMapOverlayLayout::Partition_Color(index);
    // The outline runs along the top of the start row to its end.
    EXPECT_EQ(From_QColor(shown.pixelColor(static_cast<int>(W * scale) - 1, y)), color);
    // The band of the next row: the partition's colour, or its lighter tone where the row holds
    // a file-system region.
    const TColor band = From_QColor(shown.pixelColor(0, y + scale));
    EXPECT_TRUE(band == color || band == TMapOverlayLayout::Region_Color(index))
        << std::hex << band;
    EXPECT_TRUE(Work()
                    .Band_Text_At(0, y + scale)
                    .startsWith(QStringLiteral("Partition #%1").arg(layout.Number(index))));
    // The picture under it is as painted: the cell's own colour.
    const int64_t sector = (Top() + y / scale + 1) * W;
    // The bitmap is compared, not the grab, because the overlay is drawn over the map and the
    // bitmap keeps the cell colours.
    EXPECT_EQ(raster.Pixel(0, y + scale),
              TPbHdl::Cell_Color(Map().Get_Colors()->Get_Item(sector, Map().Get_View())));
  }
  // Before the first partition there is no band; switched off, nothing is drawn over the map.
  ASSERT_TRUE(Work().Go_To("0"));
  Settle(20);
  // Sector 0 lies before the first partition, so the widget's corner pixel equals the bitmap's.
  EXPECT_EQ(From_QColor(Box()->grab().toImage().pixelColor(0, 0)), Map().Get_BitMap().Pixel(0, 0));
  Work().Go_To("#3");
  Work().Action_ShowPartitions->setChecked(false);
  Settle(20);
  const QImage plain = Box()->grab().toImage();
  // The start row is recomputed after the jump to #3, since the top row may have moved.
  const int y = static_cast<int>((22528 / Map().Scaled_Width() - Top()) * Map().Get_Scale());
  EXPECT_EQ(From_QColor(plain.pixelColor(0, y + 1)), Map().Get_BitMap().Pixel(0, y + 1));
  EXPECT_TRUE(Work().Band_Text_At(0, y + 1).isEmpty());
  EXPECT_FALSE(Work().Key()->isVisible());
}

TEST_F(MapWorkSurfaceTest, ShiftDragSelectsARangeAndShowsItsFigures) {
  Start({Image("sel.img", 3000)});
  ASSERT_NE(nullptr, Form->Get_Drive());
  const int64_t a = 25, b = 130;
  // The drag starts at the higher sector and ends at the lower, so First and Last are expected in
  // ascending order.
  Shift_Mouse(QEvent::MouseButtonPress, Pixel_Of(b), Qt::LeftButton, Qt::LeftButton);
  Shift_Mouse(QEvent::MouseMove, Pixel_Of(60), Qt::NoButton, Qt::LeftButton);
  Shift_Mouse(QEvent::MouseMove, Pixel_Of(a), Qt::NoButton, Qt::LeftButton);
  Shift_Mouse(QEvent::MouseButtonRelease, Pixel_Of(a), Qt::LeftButton, Qt::NoButton);
  Settle(20);
  ASSERT_TRUE(Work().Has_Selection());
  const TSelectionStats& s = Work().Selection();
  EXPECT_EQ(s.First, a);
  EXPECT_EQ(s.Last, b);
  // The figures against the cells of the range.
  const TColors& colors = *Map().Get_Colors();
  int64_t zero_class = 0, dir_start = 0;
  double sum = 0;
  for (int64_t x = a; x <= b; ++x) {
    // Each cached entropy value v is mapped to (v − 1) / 254, so 1 gives 0 and 255 gives 1.
    sum += (colors.Get_Cache().Get_Item(x, vwEntropy) - 1) / 254.0;
    const std::string_view text = Data_Type_Hover_Text(colors.Get_Cache().Get_Item(x, vwDataType));
    zero_class += text == "none";
    dir_start += text == "dir start";
  }
  // The range holds 130 − 25 + 1 = 106 sectors, all readable.
  EXPECT_EQ(s.Readable, b - a + 1);
  EXPECT_EQ(s.Unreadable, 0);
  EXPECT_NEAR(s.MeanEntropy, sum / static_cast<double>(b - a + 1), 1e-12);
  EXPECT_EQ(s.Classes[dt_None], zero_class);
  EXPECT_EQ(s.Classes[dt_DirStart], dir_start);
  EXPECT_EQ(Work().Footer_Label()->text().toStdString(), Selection_Summary(s));
  EXPECT_TRUE(Work().Panel()->isVisible());
  Work().Action_CopyRange->trigger();
  // The copied text is the inclusive range, first and last sector.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("25-130"));
  // Another drive: no selection.
  Form->Take_Drive(Form->Get_DList()->Get_Drive(Image("other.img", 3000)), true);
  Settle();
  EXPECT_FALSE(Work().Has_Selection());
  EXPECT_FALSE(Work().Action_CopyRange->isEnabled());
}

TEST_F(MapWorkSurfaceTest, EvaluationFeedbackAndTheLegendTip) {
  // The rate beside the wait window's bar and the status line's summary.
  const struct {
    int64_t from, n, ms;
    const char* rate;
  } rates[] = {
      {0, 20480, 1000, "10.0 MB/s"}, {10000, 10000, 500, ""}, {-1, 5, 9, ""}, {0, 2048, 0, ""}};
  // 20,480 sectors of 512 bytes in 1,000 ms are 10,485,760 bytes a second, shown as "10.0 MB/s";
  // the other inputs give no rate.
  for (const auto& r : rates) EXPECT_EQ(Tf_plwait2::Rate_Text(r.from, r.n, r.ms), r.rate);
  // 196,608 × 512 bytes in 12.5 s is 96 MiB at 7.68 MiB/s, shown as 7.7, with the time cut to
  // whole seconds.
  EXPECT_EQ(TMapWorkSurface::Evaluation_Text(196608, 12500, false),
            "Evaluated 196,608 sectors in 00:00:12 (7.7 MB/s)");
  // 3,723,000 ms is 1 h 2 min 3 s; 50,000 sectors in that time round to 0.0 MB/s.
  EXPECT_EQ(TMapWorkSurface::Evaluation_Text(50000, 3723000, true),
            "Stopped after 50,000 sectors in 01:02:03 (0.0 MB/s)");
  // With no sectors and no time, the text carries no rate.
  EXPECT_EQ(TMapWorkSurface::Evaluation_Text(0, 0, true), "Stopped after 0 sectors in 00:00:00");

  Start({Image("eval.img", 3000)});
  // The hook answers Yes on the confirmation box that reading the drive opens.
  When_Modal_Shown([](QWidget* box) { Click(box, "&Yes"); });
  Act("Action_ReadDrive")->trigger();
  Settle();
  const QString status = Form->statusBar()->currentMessage();
  // The seconds depend on the run, so only the prefix is checked.
  EXPECT_TRUE(status.startsWith(QStringLiteral("Evaluated 3,000 sectors in 00:00:")))
      << status.toStdString();

  // The legend's tooltip is expected to name the "no class" type and the dark violet colour.
  const QWidget* legend = Form->findChild<QWidget*>(QStringLiteral("PaintBox_Legend"));
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->toolTip().contains(QStringLiteral("no class")))
      << legend->toolTip().toStdString();
  EXPECT_TRUE(legend->toolTip().contains(QStringLiteral("dark violet")));
}

}  // namespace
}  // namespace quarvel::test
