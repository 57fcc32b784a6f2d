// The hex and text viewer beside the map, on real images in the real window and on in-memory
// drives that fail where a test says.
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <string>
#include <vector>

#include "drive/memory_drive.h"
#include "engine/viewer_rows.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "main_form_fixture.h"
#include "ui/f_drvvi.h"
#include "ui/viewer_grid.h"

namespace quarvel::test {
namespace {

constexpr int64_t kSectors = 3000;  // more rows than the grids hold: the window slides

// The window's own dialogs, with the beeps counted and the messages kept instead of shown.
class TRecordingInteraction : public TQtUserInteraction {
 public:
  void Beep() override { ++Beeps; }
  int Message_Box(const TMessageRequest& Request) override {
    Messages.push_back(Request.Msg);
    return mrOk;
  }
  int Beeps = 0;
  std::vector<std::string> Messages;
};

class SectorViewerTest : public MainFormTest {
 protected:
  Tf_fdrvvi& Viewer() const { return *Form->Sector_Viewer(); }
  TViewerGrid& Hex() const { return *Viewer().Grid_Hex(); }
  TViewerGrid& Ascii() const { return *Viewer().Grid_Ascii(); }
  // The sector and byte offset of the selected row of a grid.
  static std::pair<int64_t, int> Selected(const TViewerGrid& Grid, const TViewerRows& Rows) {
    return {Rows.Sector_Of(Grid.Row()), Rows.Offset_Of(Grid.Row())};
  }
  // The pixel in the middle of a grid's cell.
  static QPoint Cell(const TViewerGrid& Grid, int64_t Row, int Col) {
    return QPoint(Grid.Col_Left(Col) + Grid.Col_Width(Col) / 2,
                  static_cast<int>(Row - Grid.Top_Row() + 1) * TViewerGrid::kRowHeight + 8);
  }
  static void Click_Cell(TViewerGrid& Grid, int64_t Row, int Col) {
    const QPoint at = Cell(Grid, Row, Col);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Grid.mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Grid, &press);
  }
  static void Key(TViewerGrid& Grid, int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, K, M);
    QApplication::sendEvent(&Grid, &event);
  }
  // The colour at the top line of a cell, where no text reaches.
  static QColor Colour(const QImage& Image, const TViewerGrid& Grid, int64_t Row, int Col) {
    const int y = static_cast<int>(Row - Grid.Top_Row() + 1) * TViewerGrid::kRowHeight;
    return Image.pixelColor(Grid.Col_Left(Col) + Grid.Col_Width(Col) - 2, y);
  }
};

TEST_F(SectorViewerTest, HoverMovesTheViewerWithTheSectorFourRowsBelowTheTop) {
  Start({Image("viewer.img", kSectors)});
  ASSERT_NE(nullptr, Form->Get_Drive());
  ASSERT_TRUE(Viewer().isVisible());
  EXPECT_EQ(Form->Get_Drive()->Info_For_Treeview(), Viewer().Drive_Label()->text().toStdString());
  EXPECT_EQ(0, Viewer().Pages()->currentIndex());
  EXPECT_EQ(1000, Viewer().Scroll_Hex()->maximum());
  EXPECT_EQ(1, Hex().Row());  // the new drive at sector 0

  const struct {
    int64_t Sector;
    int64_t RowOffset, HexRow, HexTop, AsciiRow, Bar;
  } cases[] = {
      {kDirSector, 0, 321, 317, 81, 3},
      {2500, 80000 - 32768, 32769, 32765, 20001, 833},
      {1, 0, 33, 29, 9, 0},
      {0, 0, 1, 1, 1, 0},  // within the first rows: row 1 stays the top
  };
  for (const auto& c : cases) {
    ASSERT_LT(c.Sector, Map().Get_PointOffset() + Map().Get_PointsCount()) << "not on the map";
    Hover(c.Sector);
    EXPECT_EQ(c.Sector, Form->Get_LastSector());
    EXPECT_EQ(c.RowOffset, Viewer().Rows_Hex().Row_Offset()) << c.Sector;
    EXPECT_EQ(c.HexRow, Hex().Row()) << c.Sector;
    EXPECT_EQ(c.HexTop, Hex().Top_Row()) << c.Sector;
    EXPECT_EQ(std::make_pair(c.Sector, 0), Selected(Hex(), Viewer().Rows_Hex()));
    EXPECT_EQ(c.AsciiRow, Ascii().Row()) << c.Sector;
    EXPECT_EQ(c.Bar, Viewer().Scroll_Hex()->value()) << c.Sector;
  }
}

TEST_F(SectorViewerTest, GridColoursForHeaderRowsCellsAndSelection) {
  Start({Image("colours.img", kSectors)});
  // The viewer as wide as its character columns need.
  Form->resize(1100, Form->height());
  Settle();
  Form->findChild<QSplitter*>("Splitter1")->setSizes({300, 800});
  Settle();
  ASSERT_GE(Hex().width(), Hex().sizeHint().width());
  Viewer().Set_Position(kDirSector, 0x23, true);
  const QImage image = Hex().grab().toImage();
  const int64_t r = Hex().Row();  // offset 0x20 of the directory sector
  ASSERT_EQ(std::make_pair(kDirSector, 0x20), Selected(Hex(), Viewer().Rows_Hex()));
  const int64_t first = r - 2;                                             // the sector's first row
  EXPECT_EQ(TViewerGrid::kFixed, image.pixelColor(Hex().Col_Left(5), 0));  // header
  EXPECT_EQ(TViewerGrid::kFirstRow, Colour(image, Hex(), first, 0));
  EXPECT_EQ(TViewerGrid::kFixed, Colour(image, Hex(), first + 1, 0));
  EXPECT_EQ(TViewerGrid::kHexCell, Colour(image, Hex(), first, 1));
  EXPECT_EQ(TViewerGrid::kBackground, Colour(image, Hex(), first, 17));
  EXPECT_EQ(TViewerGrid::kSelected, Colour(image, Hex(), r, 4));  // byte 0x23
  EXPECT_EQ(TViewerGrid::kHexCell, Colour(image, Hex(), r, 5));
  EXPECT_EQ(TViewerGrid::kBackground, Colour(image, Hex(), r, 20));
  // Text is drawn: the selected cell holds white pixels, a data cell black ones.
  const auto has = [&](int64_t Row, int Col, QColor C) {
    const int y = static_cast<int>(Row - Hex().Top_Row() + 1) * TViewerGrid::kRowHeight;
    for (int x = Hex().Col_Left(Col); x < Hex().Col_Left(Col) + Hex().Col_Width(Col); ++x)
      for (int dy = 0; dy < TViewerGrid::kRowHeight; ++dy)
        if (image.pixelColor(x, y + dy) == C) return true;
    return false;
  };
  EXPECT_TRUE(has(r, 4, Qt::white));
  EXPECT_TRUE(has(first, 1, Qt::black));
  EXPECT_FALSE(has(first, 1, Qt::white));
}

TEST_F(SectorViewerTest, ClickAByteThenSwitchTabsSelectsItsTextRow) {
  Start({Image("click.img", kSectors)});
  Viewer().Set_Position(2500, 0, true);
  const int64_t row = Hex().Row() + 0x1A3 / 16;
  Click_Cell(Hex(), row, 0x1A3 % 16 + 1);
  EXPECT_EQ(2500, Viewer().Get_CurrentSector());
  EXPECT_EQ(0x1A3, Viewer().Get_CurrentOffset());
  EXPECT_EQ("2500:419", Viewer().Position_Button()->text().toStdString());

  Viewer().Pages()->setCurrentIndex(1);
  EXPECT_EQ(std::make_pair(int64_t{2500}, 0x180), Selected(Ascii(), Viewer().Rows_Ascii()));
  // A click in the text grid: the row's first byte.
  Click_Cell(Ascii(), Ascii().Row() + 1, 1);
  EXPECT_EQ(2500, Viewer().Get_CurrentSector());
  EXPECT_EQ(0x1C0, Viewer().Get_CurrentOffset());
  Viewer().Pages()->setCurrentIndex(0);
  EXPECT_EQ(std::make_pair(int64_t{2500}, 0x1C0), Selected(Hex(), Viewer().Rows_Hex()));
  EXPECT_EQ(1, Hex().Col());

  // While data loads, clicks change nothing.
  Viewer().Begin_Update();
  Click_Cell(Hex(), Hex().Row() + 3, 2);
  Viewer().End_Update();
  EXPECT_EQ(0x1C0, Viewer().Get_CurrentOffset());
}

TEST_F(SectorViewerTest, CtrlHomeAndEndSlideTheWindowToTheDrivesEnds) {
  Start({Image("ends.img", kSectors)});
  Key(Hex(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(32 * kSectors + 1 - kViewerGridRows, Viewer().Rows_Hex().Row_Offset());
  EXPECT_EQ(1000, Viewer().Scroll_Hex()->value());
  EXPECT_EQ(std::make_pair(kSectors - 1, 0x1F0), Selected(Hex(), Viewer().Rows_Hex()));
  Key(Hex(), Qt::Key_Up);
  EXPECT_EQ(std::make_pair(kSectors - 1, 0x1E0), Selected(Hex(), Viewer().Rows_Hex()));
  Key(Hex(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(0, Viewer().Rows_Hex().Row_Offset());
  EXPECT_EQ(0, Viewer().Scroll_Hex()->value());
  EXPECT_EQ(std::make_pair(int64_t{0}, 0), Selected(Hex(), Viewer().Rows_Hex()));
}

TEST_F(SectorViewerTest, ScrollBarThumbJumpsToItsSectorAndLinesMoveTheGrid) {
  Start({Image("thumb.img", kSectors)});
  QScrollBar* bar = Viewer().Scroll_Hex();
  // Moving the thumb (with tracking, as a drag does) jumps to trunc(2999 / 1000 * 500).
  bar->setSliderPosition(500);
  EXPECT_EQ(std::make_pair(int64_t{1499}, 0), Selected(Hex(), Viewer().Rows_Hex()));
  EXPECT_EQ(std::make_pair(int64_t{1499}, 0), Selected(Ascii(), Viewer().Rows_Ascii()));
  EXPECT_EQ(499, bar->value());  // the bar then stands for that sector
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  EXPECT_EQ(std::make_pair(int64_t{1499}, 0x10), Selected(Hex(), Viewer().Rows_Hex()));
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  Settle();
  EXPECT_EQ(kSectors - 1, Viewer().Rows_Hex().Sector_Of(Hex().Row()));
}

TEST_F(SectorViewerTest, AnotherDriveStartsTheViewerAfreshAtItsSectorZero) {
  const std::string second = Image("second.img", 100);
  Start({Image("first.img", kSectors)});
  Viewer().Set_Position(2500, 0, true);
  Click_Cell(Hex(), Hex().Row() + 1, 3);
  ASSERT_EQ(2500, Viewer().Get_CurrentSector());
  Viewer().Pages()->setCurrentIndex(1);
  TLowLevelDrive* drive = Form->Get_DList()->Get_Drive(second);
  ASSERT_NE(nullptr, drive);
  Form->Take_Drive(drive, false);
  ASSERT_EQ(drive, Form->Get_Drive());
  EXPECT_EQ(drive->Info_For_Treeview(), Viewer().Drive_Label()->text().toStdString());
  EXPECT_EQ(0, Viewer().Pages()->currentIndex());
  EXPECT_EQ(100, Viewer().Scroll_Hex()->maximum());
  EXPECT_EQ(0, Viewer().Rows_Hex().Row_Offset());
  EXPECT_EQ(3201, Viewer().Rows_Hex().Total_Rows());
  EXPECT_EQ(std::make_pair(int64_t{0}, 0), Selected(Hex(), Viewer().Rows_Hex()));
  EXPECT_EQ("0:0", Viewer().Position_Button()->text().toStdString());
}

TEST_F(SectorViewerTest, GoToSectorTakesNumbersBeepsAtTextAndRefusesSectorsOffTheDrive) {
  TRecordingInteraction recording;
  Set_User_Interaction(&recording);
  Start({Image("goto.img", kSectors)});
  QString answer;
  QString proposed;
  Viewer().InputQuery = [&](const QString& Title, const QString& Prompt, QString& Text) {
    EXPECT_EQ("Go to sector", Title.toStdString());
    EXPECT_EQ("Sector: ", Prompt.toStdString());
    proposed = Text;
    Text = answer;
    return true;
  };
  const struct {
    const char* Typed;
    int64_t Sector;  // where the viewer is afterwards
    int Beeps;
    bool Refused;
  } cases[] = {
      {"2999", 2999, 0, false},
      {" 1234 ", 1234, 0, false},
      {"abc", 1234, 1, false},
      {"12x", 1234, 1, false},
      {"", 1234, 1, false},
      {"3000", 1234, 0, true},
      {"-1", 1234, 0, true},
      {"8589934592", 1234, 0, true},
      {"99999999999999999999", 1234, 1, false},  // no 64-bit number
  };
  for (const auto& c : cases) {
    recording.Beeps = 0;
    recording.Messages.clear();
    answer = QString::fromLatin1(c.Typed);
    Viewer().Goto_Action()->trigger();
    EXPECT_EQ(c.Beeps, recording.Beeps) << c.Typed;
    ASSERT_EQ(c.Refused ? 1u : 0u, recording.Messages.size()) << c.Typed;
    if (c.Refused) {
      EXPECT_NE(std::string::npos, recording.Messages[0].find("2999")) << recording.Messages[0];
    }
    EXPECT_EQ(std::make_pair(c.Sector, 0), Selected(Hex(), Viewer().Rows_Hex())) << c.Typed;
    EXPECT_EQ(c.Sector, Viewer().Rows_Ascii().Sector_Of(Ascii().Row())) << c.Typed;
  }
  EXPECT_EQ("0", proposed.toStdString());  // the clicked sector is proposed
  Form.reset();
  Set_User_Interaction(&Ui);
}

TEST(SectorViewer, UnreadableSectorShowsQuestionMarksAndSaysWhyWithoutRaising) {
  // The drive keeps its error policy; any question it opened from a paint or a hover would be
  // recorded here, and fail the test as one nobody scripted an answer for.
  testing::TScriptedInteraction ui;
  TMemoryDrive drive(testing::Numbered_Sectors(40));
  drive.Fail_Reads({5}, 0x17);
  ASSERT_NE(nullptr, drive.Get_IoErrorHandler());
  Tf_fdrvvi viewer;
  viewer.resize(900, 1400);
  viewer.show();
  viewer.Set_Drive(&drive);
  viewer.Set_Position(5, 0, true);
  TViewerGrid& grid = *viewer.Grid_Hex();
  const QImage image = grid.grab().toImage();
  const int64_t row = grid.Row();
  const auto colour = [&](int64_t Row, int Col) {
    const int y = static_cast<int>(Row - grid.Top_Row() + 1) * TViewerGrid::kRowHeight;
    return image.pixelColor(grid.Col_Left(Col) + grid.Col_Width(Col) - 2, y);
  };
  ASSERT_GT(grid.Visible_Rows(), 40);
  EXPECT_EQ(TViewerGrid::kUnreadable, colour(row, 2));
  EXPECT_EQ(TViewerGrid::kUnreadable, colour(row + 31, 17));
  // Its neighbours share a cache block with it, yet are shown.
  EXPECT_EQ(TViewerGrid::kHexCell, colour(row - 1, 1));
  EXPECT_EQ(TViewerGrid::kHexCell, colour(row + 32, 1));
  // The offset column tells why on hover.
  const QPoint at(2, static_cast<int>(row + 3 - grid.Top_Row() + 1) * TViewerGrid::kRowHeight + 4);
  QHelpEvent help(QEvent::ToolTip, at, grid.mapToGlobal(at));
  QApplication::sendEvent(&grid, &help);
  EXPECT_TRUE(QToolTip::text().startsWith("Sector 5 cannot be read"))
      << QToolTip::text().toStdString();
  // Moving to the bad sector again (as a hover over the map does) and repainting ask nothing.
  viewer.Set_Position(5, 100, false);
  viewer.Set_Position(4, 0, true);
  grid.repaint();
  viewer.Grid_Ascii()->grab();
  EXPECT_TRUE(ui.Messages.empty()) << ui.Messages.front().Msg;
}

// In a narrow panel the columns past the grid's right edge are reached by the grid's
// horizontal scroll bar; the offset column stays in place. A wide panel shows no bar.
TEST(SectorViewer, NarrowGridsScrollTheirColumnsSideways) {
  TMemoryDrive drive(testing::Numbered_Sectors(40));
  Tf_fdrvvi viewer;
  viewer.resize(1400, 600);
  viewer.show();
  viewer.Set_Drive(&drive);
  for (int page : {0, 1}) {
    viewer.Pages()->setCurrentIndex(page);
    TViewerGrid& grid = page == 0 ? *viewer.Grid_Hex() : *viewer.Grid_Ascii();
    SCOPED_TRACE(grid.Is_Hex() ? "HEX" : "ASCII");
    const int last = grid.Is_Hex() ? 32 : 1;
    viewer.resize(1400, 600);
    QApplication::processEvents();
    ASSERT_GT(grid.width(), grid.Content_Width());
    EXPECT_FALSE(grid.Scroll_Horizontal()->isVisibleTo(&grid));
    const int64_t tall_rows = grid.Visible_Rows();

    viewer.resize(260, 600);
    QApplication::processEvents();
    QScrollBar& bar = *grid.Scroll_Horizontal();
    ASSERT_LT(grid.width(), grid.Content_Width());
    ASSERT_TRUE(bar.isVisibleTo(&grid));
    EXPECT_EQ(grid.Content_Width() - grid.width(), bar.maximum());
    EXPECT_GT(grid.Col_Left(last) + grid.Col_Width(last), grid.width());
    // The rows stop above the bar.
    EXPECT_EQ((grid.height() - bar.height()) / TViewerGrid::kRowHeight - 1, grid.Visible_Rows());
    EXPECT_LE(grid.Visible_Rows(), tall_rows);

    // Scrolled to the end, the last column's right edge is in view; the offset column stays.
    bar.setValue(bar.maximum());
    EXPECT_EQ(grid.width(), grid.Col_Left(last) + grid.Col_Width(last) + 2);
    EXPECT_EQ(0, grid.Col_Left(0));
    // A click near the right edge selects the last column; the offset column still answers.
    const QPoint at(grid.width() - 6, 2 * TViewerGrid::kRowHeight + 8);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(grid.mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    EXPECT_EQ(last, grid.Col());
    EXPECT_EQ(0, grid.Col_At(2));
    // The offset column is painted over the data scrolled under it.
    const QImage image = grid.grab().toImage();
    const int x = grid.Col_Width(0) - 2;
    EXPECT_EQ(TViewerGrid::kFirstRow, image.pixelColor(x, TViewerGrid::kRowHeight));
    EXPECT_EQ(TViewerGrid::kFixed, image.pixelColor(x, 2 * TViewerGrid::kRowHeight));

    // Keys bring the selected column into view: Home the first, End the last.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(&grid, &home);
    EXPECT_EQ(1, grid.Col());
    EXPECT_EQ(0, bar.value());
    EXPECT_EQ(grid.Col_Width(0), grid.Col_Left(1));
    if (!grid.Is_Hex()) continue;  // its one column is wider than the grid
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&grid, &end);
    EXPECT_EQ(last, grid.Col());
    EXPECT_GT(bar.value(), 0);
    EXPECT_LE(grid.Col_Left(last) + grid.Col_Width(last), grid.width());
  }
}

TEST(SectorViewer, WithoutADriveTheViewerStaysEmpty) {
  Tf_fdrvvi viewer;
  viewer.resize(400, 300);
  viewer.Set_Position(7, 0, true);
  EXPECT_EQ(1, viewer.Grid_Hex()->Row());
  EXPECT_EQ("", viewer.Drive_Label()->text().toStdString());
  const QImage image = viewer.Grid_Hex()->grab().toImage();
  EXPECT_EQ(TViewerGrid::kBackground, image.pixelColor(100, 3 * TViewerGrid::kRowHeight + 1));
}

}  // namespace
}  // namespace quarvel::test
