/*
 * Shows a drive's sectors in two tabs, HEX and ASCII, each a TViewerGrid over its own TViewerRows
 * with its own vertical scroll bar. A bottom bar holds a go-to-sector button captioned with the
 * current position and the drive's label. Set_Drive sizes the rows and bars and resets the
 * position; without a drive, positioning does nothing. A click in either grid stores a sector and
 * offset, and showing a tab moves its grid there. Scroll-bar steps become keys posted to the grid,
 * while a thumb drag positions both grids. An UpdateLevel of 1 or more ignores clicks and
 * Ctrl+Home/End.
 */
#include "ui/f_drvvi.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <string>

#include "drive/low_level_drive.h"
#include "foundation/user_interaction.h"
#include "ui/elided_label.h"
#include "ui/viewer_grid.h"

namespace quarvel {

namespace {

// A grid and its scroll bar on one tab.
QWidget* Tab_Of(TViewerGrid* Grid, QScrollBar* Bar) {
  // The grid takes all spare width and the bar keeps its own, with no margins or gaps between
  // them.
  auto* tab = new QWidget;
  auto* layout = new QHBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Grid, 1);
  layout->addWidget(Bar);
  return tab;
}

QScrollBar* Viewer_Scroll_Bar(const char* Name) {
  auto* bar = new QScrollBar(Qt::Vertical);
  bar->setObjectName(QString::fromLatin1(Name));
  // The bar is empty until Set_Drive gives it a range.
  bar->setRange(0, 0);
  bar->setPageStep(0);
  return bar;
}

void Post_Key(QWidget* Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  // The key is posted rather than sent, so the grid handles it after the scroll bar's action
  // returns, as if typed.
  QCoreApplication::postEvent(Target, new QKeyEvent(QEvent::KeyPress, Key, Modifiers));
}

}  // namespace

Tf_fdrvvi::Tf_fdrvvi(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Tf_fdrvvi"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PageControl1 = new QTabWidget;
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setDocumentMode(true);
  // Each grid is built over its own row object, which the positioning code then reads through
  // RowsHex and RowsAscii.
  DrawGrid1 = new TViewerGrid(true, RowsHex);
  DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
  DrawGrid2 = new TViewerGrid(false, RowsAscii);
  DrawGrid2->setObjectName(QStringLiteral("DrawGrid2"));
  DrawGrid2->SkipPaintWhileUpdating = true;
  // Named apart from the map's scroll bar of the same window.
  ScrollBar1 = Viewer_Scroll_Bar("Viewer_ScrollBar1");
  ScrollBar2 = Viewer_Scroll_Bar("Viewer_ScrollBar2");
  TabSheet1 = Tab_Of(DrawGrid1, ScrollBar1);
  TabSheet2 = Tab_Of(DrawGrid2, ScrollBar2);
  PageControl1->addTab(TabSheet1, QStringLiteral("HEX"));
  PageControl1->addTab(TabSheet2, QStringLiteral("ASCII"));
  layout->addWidget(PageControl1, 1);

  Panel_Bottom = new QWidget;
  Panel_Bottom->setObjectName(QStringLiteral("Panel_Bottom"));
  auto* bottom = new QHBoxLayout(Panel_Bottom);
  bottom->setContentsMargins(0, 2, 0, 2);
  Panel_SpeedButton = new QWidget;
  Panel_SpeedButton->setObjectName(QStringLiteral("Panel_SpeedButton"));
  Panel_SpeedButton->setAutoFillBackground(true);
  QPalette panel = Panel_SpeedButton->palette();
  panel.setColor(QPalette::Window, QColor(215, 219, 217));
  Panel_SpeedButton->setPalette(panel);
  auto* button_row = new QHBoxLayout(Panel_SpeedButton);
  button_row->setContentsMargins(0, 0, 0, 0);
  SpeedButton_Position = new QToolButton;
  SpeedButton_Position->setObjectName(QStringLiteral("SpeedButton_Position"));
  SpeedButton_Position->setAutoRaise(true);
  Action_GotoSector = new QAction(this);
  Action_GotoSector->setObjectName(QStringLiteral("Action_GotoSector"));
  Action_GotoSector->setToolTip(QStringLiteral("Go to a sector..."));
  SpeedButton_Position->setDefaultAction(Action_GotoSector);
  button_row->addWidget(SpeedButton_Position);
  bottom->addWidget(Panel_SpeedButton);
  bottom->addStretch(1);
  // Long image paths are cut rather than widening the viewer; the tooltip shows them whole.
  Label_Drive = new TElidedLabel(QString());
  Label_Drive->setObjectName(QStringLiteral("Label_Drive"));
  bottom->addWidget(Label_Drive);
  layout->addWidget(Panel_Bottom);

  // Both grids ask through this one lambda whether the viewer is updating.
  const auto updating = [this] { return UpdateLevel >= 1; };
  DrawGrid1->Updating = updating;
  DrawGrid2->Updating = updating;
  DrawGrid1->OnClick = [this] { DrawGrid1Click(); };
  DrawGrid2->OnClick = [this] { DrawGrid2Click(); };
  DrawGrid1->OnCtrlHomeEnd = [this](bool End) { Ctrl_Home_End(RowsHex, ScrollBar1, End); };
  DrawGrid2->OnCtrlHomeEnd = [this](bool End) { Ctrl_Home_End(RowsAscii, ScrollBar2, End); };
  connect(ScrollBar1, &QScrollBar::actionTriggered, this,
          [this](int action) { Scroll(DrawGrid1, ScrollBar1, action); });
  connect(ScrollBar2, &QScrollBar::actionTriggered, this,
          [this](int action) { Scroll(DrawGrid2, ScrollBar2, action); });
  // Tab index 0 is HEX; any other index is treated as ASCII.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0)
      TabSheet1Show();
    else
      TabSheet2Show();
  });
  connect(Action_GotoSector, &QAction::triggered, this, [this] { Action_GotoSectorExecute(); });
  // The dialog opens with Text filled in; Text changes only when the user confirms.
  InputQuery = [this](const QString& Title, const QString& Prompt, QString& Text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(this, Title, Prompt, QLineEdit::Normal, Text, &ok);
    if (ok) Text = answer;
    return ok;
  };
  // Fits the button to its first caption before any drive is set.
  Action_GotoSectorUpdate();
}

void Tf_fdrvvi::Set_Drive(TLowLevelDrive* ADrive) {
  Drive = ADrive;
  // No drive gives 0 sectors, so rows and bars are emptied.
  const int64_t total = Drive == nullptr ? 0 : Drive->Total_Sectors();
  RowsHex.Set_Total_Sectors(total);
  RowsAscii.Set_Total_Sectors(total);
  ScrollBar1->setRange(0, Viewer_Scroll_Maximum(total));
  ScrollBar2->setRange(0, Viewer_Scroll_Maximum(total));
  DrawGrid1->Set_Drive(Drive);
  DrawGrid2->Set_Drive(Drive);
  // Nothing of the new drive has been clicked yet.
  CurrentSector = 0;
  CurrentOffset = 0;
  Action_GotoSectorUpdate();
  // If ASCII was showing, the tab change runs TabSheet1Show and moves the hex grid to 0:0.
  PageControl1->setCurrentIndex(0);
  Label_Drive->setText(Drive == nullptr ? QString()
                                        : QString::fromStdString(Drive->Info_For_Treeview()));
}

void Tf_fdrvvi::Set_Position_Hex(int64_t ASector, int AOffset, bool ForceNewTopRow) {
  if (Drive == nullptr) return;
  const int64_t row = RowsHex.Position(ASector, AOffset);
  const int64_t top =
      Viewer_Top_Row(row, DrawGrid1->Top_Row(), DrawGrid1->Visible_Rows(), ForceNewTopRow);
  // Not under the user's hand: a thumb being dragged stays where the mouse holds it.
  if (!ScrollBar1->isSliderDown())
    ScrollBar1->setValue(Viewer_Scroll_Position(ASector, RowsHex.Total_Sectors()));
  // The column is AOffset % 16 + 1, so offset 37 selects column 6.
  DrawGrid1->Select(row, AOffset % 16 + 1, top);
}

void Tf_fdrvvi::Set_Position_Ascii(int64_t ASector, int AOffset, bool ForceNewTopRow) {
  if (Drive == nullptr) return;
  const int64_t row = RowsAscii.Position(ASector, AOffset);
  const int64_t top =
      Viewer_Top_Row(row, DrawGrid2->Top_Row(), DrawGrid2->Visible_Rows(), ForceNewTopRow);
  // The ASCII grid keeps its current column, and its scroll bar is not moved here.
  DrawGrid2->Select(row, DrawGrid2->Col(), top);
}

void Tf_fdrvvi::Set_Position(int64_t ASector, int AOffset, bool ForceNewTopRow) {
  Set_Position_Hex(ASector, AOffset, ForceNewTopRow);
  Set_Position_Ascii(ASector, AOffset, ForceNewTopRow);
}

void Tf_fdrvvi::Invalidate_Grids() {
  update();
  DrawGrid1->update();
  DrawGrid2->update();
}

void Tf_fdrvvi::DrawGrid1Click() {
  if (UpdateLevel >= 1) return;
  const int64_t a = RowsHex.Absolute_Row(DrawGrid1->Row());
  // Hex rows hold 16 bytes, 32 per sector. For example, absolute row 70 at column 5 gives sector 2
  // and offset 6*16 + 4 = 100.
  CurrentSector = a / 32;
  CurrentOffset = static_cast<int>(a % 32) * 16 + (DrawGrid1->Col() - 1) % 16;
  Action_GotoSectorUpdate();
}

void Tf_fdrvvi::DrawGrid2Click() {
  if (UpdateLevel >= 1) return;
  const int64_t a = RowsAscii.Absolute_Row(DrawGrid2->Row());
  // ASCII rows hold 64 bytes, 8 per sector, and the offset is the row's first byte. For example,
  // row 19 gives sector 2, offset 192.
  CurrentSector = a / 8;
  CurrentOffset = static_cast<int>(a % 8) * 64;
  Action_GotoSectorUpdate();
}

void Tf_fdrvvi::TabSheet1Show() {
  // A tab that comes into view moves to the last clicked position without forcing a new top row.
  Set_Position_Hex(CurrentSector, CurrentOffset, false);
}

void Tf_fdrvvi::TabSheet2Show() {
  Set_Position_Ascii(CurrentSector, CurrentOffset, false);
}

void Tf_fdrvvi::Action_GotoSectorUpdate() {
  const QString caption =
      QString::number(static_cast<qlonglong>(CurrentSector)) + ":" + QString::number(CurrentOffset);
  Action_GotoSector->setText(caption);
  // The button is as wide as its caption plus 15 pixels.
  SpeedButton_Position->setFixedWidth(
      SpeedButton_Position->fontMetrics().horizontalAdvance(caption) + 15);
}

void Tf_fdrvvi::Action_GotoSectorExecute() {
  QString text = QString::number(static_cast<qlonglong>(CurrentSector));
  if (!InputQuery(QStringLiteral("Go to sector"), QStringLiteral("Sector: "), text)) return;
  const std::string typed = text.trimmed().toStdString();
  int64_t sector = 0;
  // The whole trimmed text must parse as a decimal number. Empty text, trailing characters or an
  // overflow only beep, while a negative number parses and fails the range test below.
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), sector);
  if (typed.empty() || error != std::errc() || end != typed.data() + typed.size()) {
    User_Interaction().Beep();
    return;
  }
  // Bad typing beeps even without a drive; a well-formed number is dropped when there is none.
  if (Drive == nullptr) return;
  const int64_t last = Drive->Total_Sectors() - 1;
  if (sector < 0 || sector > last) {
    TMessageRequest request;
    request.Caption = "Go to sector";
    request.Msg = "Sector " + std::to_string(sector) +
                  " is not on this drive: its sectors are 0 to " + std::to_string(last) + ".";
    request.Kind = TMsgDlgType::mtError;
    User_Interaction().Message_Box(request);
    return;
  }
  // The jump lands on byte 0 of the sector and forces a new top row.
  Set_Position(sector, 0, true);
}

void Tf_fdrvvi::Ctrl_Home_End(TViewerRows& Rows, QScrollBar* Bar, bool End) {
  // Does nothing while updating or when the rows are not windowed; otherwise the window and the
  // bar jump together.
  if (UpdateLevel > 0 || !Rows.Windowed()) return;
  if (End) {
    Rows.Window_To_End();
    Bar->setValue(Bar->maximum());
  } else {
    Rows.Window_To_Start();
    Bar->setValue(0);
  }
}

// Stepping actions become posted keys, so the grid moves exactly as by keyboard; to-minimum and
// to-maximum become Ctrl+Home and Ctrl+End.
void Tf_fdrvvi::Scroll(TViewerGrid* Grid, QScrollBar* Bar, int Action) {
  switch (Action) {
    case QAbstractSlider::SliderSingleStepSub:
      Post_Key(Grid, Qt::Key_Up);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      Post_Key(Grid, Qt::Key_Down);
      break;
    case QAbstractSlider::SliderPageStepSub:
      Post_Key(Grid, Qt::Key_PageUp);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      Post_Key(Grid, Qt::Key_PageDown);
      break;
    case QAbstractSlider::SliderToMinimum:
      Post_Key(Grid, Qt::Key_Home, Qt::ControlModifier);
      break;
    case QAbstractSlider::SliderToMaximum:
      Post_Key(Grid, Qt::Key_End, Qt::ControlModifier);
      break;
    case QAbstractSlider::SliderMove:
      // A drag maps the thumb position back to a sector and moves both grids to its byte 0.
      if (Drive != nullptr)
        Set_Position(Viewer_Sector_Of_Scroll(Bar->sliderPosition(), Drive->Total_Sectors()), 0,
                     true);
      break;
    default:
      break;
  }
}

}  // namespace quarvel
