/*
 * Adds the map's working tools to the main window: go-to with a short-lived mark, a Shift-drag
 * range selection with statistics in a dock and the status bar, partition bands with a key and
 * hover tooltips, and the evaluation summary. The constructor wires a TMapNavigation to the paint
 * box, installs itself as the box's event filter and gives the box an overlay callback that paints
 * fOverlay over the handler's shown map; the destructor undoes all three. Drive_Changed rebuilds
 * the partition layout and fPartitionTexts together, so that index i of one matches index i of the
 * other for Update_Key and Band_Text_At.
 */
#include "ui/map_work_surface.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "drive/low_level_drive.h"
#include "drive/part_item.h"
#include "drive/part_list.h"
#include "engine/colors.h"
#include "engine/pb_hdl.h"
#include "foundation/format.h"
#include "foundation/progress.h"
#include "foundation/text_format.h"
#include "foundation/user_interaction.h"
#include "ui/application_exception.h"
#include "ui/f_drvvi.h"
#include "ui/go_to_dialog.h"
#include "ui/main_form.h"
#include "ui/map_navigation.h"
#include "ui/map_overlay.h"
#include "ui/map_paint_box.h"
#include "ui/partition_key.h"

namespace quarvel {

namespace {

// Go-to status messages disappear after this many milliseconds.
constexpr int kStatusMs = 6000;

// The legend keeps its entries; its tooltip says where the colour most of a map shows comes
// from.
constexpr const char* kLegendTip =
    "Colours of the map. Sectors of no class in the Data type view (\"none\") and empty, "
    "all-zero sectors in the other views have value 0.0 and show dark violet; \"error\" marks "
    "sectors that could not be read, \"unused\" the space after the last sector.";

}  // namespace

TMapWorkSurface::TMapWorkSurface(Tmainform& Form)
    : fForm(Form),
      fHandler(Form.Get_PbHdl()),
      fBox(*Form.Map_Box()),
      fOverlay(std::make_unique<TMapOverlay>()) {
  TMapNavigation::THooks hooks;
  // A zoom key triggers the window's zoom action, so it does exactly what the menu command does. A
  // disabled action beeps instead.
  hooks.Zoom = [this](int Step) {
    if (QAction* zoom = fForm.Action(Step > 0 ? "Action_ZoomIn" : "Action_ZoomOut")) {
      if (zoom->isEnabled())
        zoom->trigger();
      else
        User_Interaction().Beep();
    }
  };
  hooks.Toggle_Miniature = [this] {
    if (QAction* miniature = fForm.Action("Action_Snapshot")) miniature->trigger();
  };
  hooks.Scale_Changed = [this] { fForm.Update_Actions(); };
  fNavigation = new TMapNavigation(fBox, fHandler, std::move(hooks));
  fBox.installEventFilter(this);
  // This runs at the end of each paint event, against the map as the handler shows it at that
  // moment.
  fBox.OnOverlay = [this](QPainter& Painter) { fOverlay->Paint(Painter, fHandler.Shown_Map()); };

  // After kMarkMs the go-to mark is removed and the box repainted. Another go-to restarts the
  // timer.
  fMarkTimer = new QTimer(this);
  fMarkTimer->setSingleShot(true);
  fMarkTimer->setInterval(kMarkMs);
  connect(fMarkTimer, &QTimer::timeout, this, [this] {
    fOverlay->Marked = -1;
    fBox.update();
  });

  // The key stands right of the map, in the map's own row.
  fKey = new TPartitionKey;
  fKey->hide();
  // The key is added only when the panel exists and has a box layout.
  if (QWidget* panel = fForm.findChild<QWidget*>(QStringLiteral("Panel_Client")))
    if (auto* row = qobject_cast<QBoxLayout*>(panel->layout())) row->addWidget(fKey);
  if (QWidget* legend = fForm.findChild<QWidget*>(QStringLiteral("PaintBox_Legend")))
    legend->setToolTip(QString::fromLatin1(kLegendTip));

  Build_Actions();
  Build_Panel();
}

TMapWorkSurface::~TMapWorkSurface() {
  // The window goes on a while without the map handler: nothing here may be reached then.
  fBox.OnOverlay = nullptr;
  fBox.removeEventFilter(this);
  // The navigator is deleted here rather than left to its parent box, so that no key or wheel
  // event reaches the handler once this surface is gone.
  delete fNavigation;
}

void TMapWorkSurface::Build_Actions() {
  Action_GoTo = new QAction(QStringLiteral("Go to..."), &fForm);
  Action_GoTo->setObjectName(QStringLiteral("Action_GoTo"));
  // Ctrl+G also works from the menus, because the action is added to the window below.
  Action_GoTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  Action_GoTo->setToolTip(
      QStringLiteral("Go to a sector, a byte offset (4M), a partition (#2) or a volume"));
  connect(Action_GoTo, &QAction::triggered, this, &TMapWorkSurface::Action_GoToExecute);

  Action_ShowPartitions = new QAction(QStringLiteral("Show partitions"), &fForm);
  Action_ShowPartitions->setObjectName(QStringLiteral("Action_ShowPartitions"));
  Action_ShowPartitions->setCheckable(true);
  // Starts checked, matching the overlay's initial Show_Partitions.
  Action_ShowPartitions->setChecked(true);
  connect(Action_ShowPartitions, &QAction::toggled, this, [this](bool On) {
    fOverlay->Show_Partitions = On;
    Update_Key();
    fBox.update();
  });

  Action_CopyRange = new QAction(QStringLiteral("Copy range"), &fForm);
  Action_CopyRange->setObjectName(QStringLiteral("Action_CopyRange"));
  // Stays disabled until Select finishes an evaluation.
  Action_CopyRange->setEnabled(false);
  connect(Action_CopyRange, &QAction::triggered, this, &TMapWorkSurface::Copy_Range);

  for (QAction* action : {Action_GoTo, Action_ShowPartitions, Action_CopyRange})
    fForm.addAction(action);
  if (QMenu* view = fForm.findChild<QMenu*>(QStringLiteral("Menu_View"))) {
    view->addSeparator();
    view->addAction(Action_GoTo);
    view->addAction(Action_ShowPartitions);
    view->addAction(Action_CopyRange);
  }
  if (QMenu* context = fForm.Map_Context_Menu()) {
    context->addSeparator();
    context->addAction(Action_GoTo);
    context->addAction(Action_CopyRange);
  }
}

void TMapWorkSurface::Build_Panel() {
  fFooter = new QLabel;
  fFooter->setObjectName(QStringLiteral("Label_Selection"));
  fForm.statusBar()->addPermanentWidget(fFooter);

  fDock = new QDockWidget(QStringLiteral("Selection"), &fForm);
  fDock->setObjectName(QStringLiteral("Panel_Selection"));
  fDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                     QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  fPanelText = new QLabel;
  fPanelText->setObjectName(QStringLiteral("Label_SelectionStats"));
  fPanelText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fPanelText);
  auto* copy = new QPushButton;
  copy->setObjectName(QStringLiteral("Button_CopyRange"));
  copy->setText(Action_CopyRange->text());
  connect(copy, &QPushButton::clicked, Action_CopyRange, &QAction::trigger);
  // The button follows the action's enabled state, which Select and Clear_Selection set.
  connect(Action_CopyRange, &QAction::changed, copy,
          [copy, this] { copy->setEnabled(Action_CopyRange->isEnabled()); });
  copy->setEnabled(false);
  layout->addWidget(copy);
  layout->addStretch(1);
  fDock->setWidget(body);
  fForm.addDockWidget(Qt::RightDockWidgetArea, fDock);
  // The dock stays hidden until a selection is evaluated.
  fDock->hide();
}

void TMapWorkSurface::Show_Status(const QString& Text) {
  fForm.statusBar()->showMessage(Text, kStatusMs);
}

void TMapWorkSurface::Drive_Changed() {
  Clear_Selection();
  fMarkTimer->stop();
  fOverlay->Marked = -1;
  fPartitionTexts.clear();
  TLowLevelDrive* drive = fHandler.Get_Drive();
  // Without a drive, the layout gets a null part list.
  const TPartList* parts = drive ? drive->Get_Part_List(true, false) : nullptr;
  fOverlay->Layout().Set_Drive(parts, fForm.Get_VolDescs());
  for (int i = 0; i < fOverlay->Layout().Count(); ++i) {
    const int number = fOverlay->Layout().Number(i);
    const TOverlayExtent& e = fOverlay->Layout().Partition(i);
    std::string desc;
    // Takes the description of the part-list item with the same partition number. The last match
    // wins, and no match leaves the text without a description.
    for (int p = 0; parts && p < parts->Count(); ++p)
      if (parts->Get_PartItem(p)->PartitionNumber == number) desc = parts->Get_PartItem(p)->Desc;
    // Partition number 2 with no description gives "Partition #2, sectors " followed by its
    // formatted first and last sectors.
    fPartitionTexts.push_back(QString::fromStdString(
        "Partition #" + std::to_string(number) + (desc.empty() ? "" : ": " + desc) + ", sectors " +
        Format_Count(e.First) + "-" + Format_Count(e.Last)));
  }
  Update_Key();
  // Focus on the box lets the navigation keys work at once.
  if (drive) fBox.setFocus();
  fBox.update();
}

void TMapWorkSurface::Update_Key() {
  std::vector<TPartitionKey::TEntry> entries;
  // With partitions hidden, the key gets an empty list.
  if (fOverlay->Show_Partitions)
    for (int i = 0; i < fOverlay->Layout().Count(); ++i)
      entries.push_back({TMapOverlayLayout::Partition_Color(i),
                         QStringLiteral("#%1").arg(fOverlay->Layout().Number(i)),
                         fPartitionTexts[static_cast<size_t>(i)]});
  fKey->Set_Entries(std::move(entries));
}

std::string TMapWorkSurface::Evaluation_Text(int64_t Sectors, int64_t Ms, bool Stopped) {
  // 3,725,000 ms is 3725 s, which shows as 01:02:05.
  const int64_t seconds = Ms / 1000;
  std::string text = (Stopped ? "Stopped after " : "Evaluated ") + Format_Count(Sectors) +
                     " sectors in " +
                     Format("%.2d:%.2d:%.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
  // No rate is shown for a zero duration. Sectors count as 512 bytes: 2,048,000 sectors in 10,000
  // ms gives 100.0 MB/s.
  if (Ms > 0)
    text += Format(" (%.1f MB/s)", {static_cast<double>(Sectors) * 512.0 / 1048576.0 /
                                    (static_cast<double>(Ms) / 1000.0)});
  return text;
}

void TMapWorkSurface::Evaluation_Ended() {
  const TColors* colors = fHandler.Get_Colors();
  // Nothing is shown before any colours exist.
  if (colors == nullptr) return;
  const TColors::TRunResult& run = colors->Last_Run();
  // Stays until the next message: the run may have ended while nobody watched.
  fForm.statusBar()->showMessage(
      QString::fromStdString(Evaluation_Text(run.Sectors, run.Ms, run.Stopped)));
}

// --- go to ---

TGoToTarget TMapWorkSurface::Resolve(const std::string& Input) const {
  TLowLevelDrive* drive = fHandler.Get_Drive();
  // The last argument is the last sector the map covers: offset 0 with 1,000,000 points gives
  // 999,999.
  if (drive == nullptr || fHandler.Get_PointsCount() <= 0) return {false, -1, "No drive is shown."};
  return Parse_Go_To(Input, drive->Get_Part_List(true, false), fForm.Get_VolDescs(),
                     fHandler.Get_PointOffset() + fHandler.Get_PointsCount() - 1);
}

void TMapWorkSurface::Action_GoToExecute() {
  Run_Guarded([this] {
    // The dialog is handed Resolve to turn its input into a target.
    TGoToDialog dialog(&fForm, [this](const std::string& Input) { return Resolve(Input); });
    if (dialog.exec() != QDialog::Accepted) return;
    Go_To_Sector(dialog.Target().Sector, dialog.Target().Text);
  });
}

bool TMapWorkSurface::Go_To(const std::string& Input) {
  const TGoToTarget target = Resolve(Input);
  // A failed input shows its message in the status bar for kStatusMs, beeps and moves nothing.
  if (!target.Ok) {
    Show_Status(QString::fromStdString(target.Text));
    User_Interaction().Beep();
    return false;
  }
  Go_To_Sector(target.Sector, target.Text);
  return true;
}

void TMapWorkSurface::Go_To_Sector(int64_t Sector, const std::string& What) {
  // A miniature shows no single sector to go to: the normal map does.
  if (fHandler.Is_Snapshot())
    if (QAction* miniature = fForm.Action("Action_Snapshot")) miniature->trigger();
  fHandler.Show_Sector(Sector);
  // The mark is drawn by the overlay and cleared when fMarkTimer fires.
  fOverlay->Marked = Sector;
  fMarkTimer->start();
  fBox.update();
  // The sector viewer follows only when it has a drive of its own.
  if (Tf_fdrvvi* viewer = fForm.Sector_Viewer(); viewer && viewer->Get_Drive()) {
    viewer->Set_Position(Sector, 0, true);
    viewer->Invalidate_Grids();
  }
  Show_Status(QString::fromStdString(What));
}

int64_t TMapWorkSurface::Marked_Sector() const {
  return fOverlay->Marked;
}

// --- selection ---

void TMapWorkSurface::Select(int64_t A, int64_t B) {
  TColors* colors = fHandler.Get_Colors();
  // A negative end means a point outside the map, so nothing is selected.
  if (colors == nullptr || A < 0 || B < 0) return;
  const int64_t first = std::min(A, B);
  const int64_t last = std::max(A, B);
  fOverlay->Sel_First = first;
  fOverlay->Sel_Last = last;
  fBox.update();
  TUserInteraction& ui = User_Interaction();
  // THideWait hides the wait window on every way out of this method, but only if the progress
  // callback ever showed it.
  bool waiting = false;
  struct THideWait {
    TUserInteraction& Ui;
    const bool& Waiting;
    ~THideWait() {
      if (Waiting) Ui.Hide_Wait();
    }
  } hide{ui, waiting};
  fStats = Selection_Stats(*colors, first, last, [&](int64_t Done, int64_t Total) {
    waiting = true;
    ui.Show_Wait("Evaluating the selection...",
                 static_cast<int>(Done * 100 / std::max<int64_t>(Total, 1)), -1);
    // The callback returns false once Escape is pressed.
    return !Escape_Pressed("", true);
  });
  fHasSelection = true;
  fFooter->setText(QString::fromStdString(Selection_Summary(fStats)));
  fPanelText->setText(QString::fromStdString(Selection_Stats_Text(fStats)).trimmed());
  fDock->show();
  Action_CopyRange->setEnabled(true);
}

void TMapWorkSurface::Clear_Selection() {
  fSelecting = false;
  fHasSelection = false;
  // Setting First above Last is the overlay's "no selection".
  fStats = {};
  fOverlay->Sel_First = 0;
  fOverlay->Sel_Last = -1;
  fFooter->clear();
  fPanelText->clear();
  fDock->hide();
  Action_CopyRange->setEnabled(false);
}

void TMapWorkSurface::Copy_Range() {
  if (!fHasSelection) return;
  // The range comes from the evaluated stats and is copied as text such as "2048-4095".
  QGuiApplication::clipboard()->setText(QStringLiteral("%1-%2").arg(fStats.First).arg(fStats.Last));
}

QString TMapWorkSurface::Band_Text_At(int X, int Y) const {
  if (!fOverlay->Show_Partitions) return {};
  const int index = fOverlay->Layout().Band_At(fHandler.Shown_Map(), X, Y);
  // The band index is also the index of its text, because Drive_Changed builds both together.
  return index < 0 ? QString() : fPartitionTexts[static_cast<size_t>(index)];
}

bool TMapWorkSurface::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  // Events other than mouse presses, moves and releases pass straight through.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return QObject::eventFilter(Watched, Event);
  const auto& mouse = static_cast<const QMouseEvent&>(*Event);
  const QPoint at = mouse.position().toPoint();
  // The window's own handlers see every event too (the distance hint goes on showing).
  Run_Guarded([&] {
    // A Shift+left press starts a selection at its anchor. A press outside the map starts nothing.
    if (type == QEvent::MouseButtonPress && mouse.button() == Qt::LeftButton &&
        (mouse.modifiers() & Qt::ShiftModifier)) {
      const int64_t sector = fHandler.XY_to_Sector(at.x(), at.y());
      if (sector < 0) return;
      fSelecting = true;
      fAnchor = sector;
      fOverlay->Sel_First = fOverlay->Sel_Last = sector;
      fBox.update();
    } else if (type == QEvent::MouseMove && fSelecting && (mouse.buttons() & Qt::LeftButton)) {
      const int64_t sector = fHandler.XY_to_Sector(at.x(), at.y());
      // Moves outside the map keep the extent that was last drawn.
      if (sector < 0) return;
      fOverlay->Sel_First = std::min(fAnchor, sector);
      fOverlay->Sel_Last = std::max(fAnchor, sector);
      fBox.update();
    } else if (type == QEvent::MouseButtonRelease && fSelecting &&
               mouse.button() == Qt::LeftButton) {
      fSelecting = false;
      const int64_t sector = fHandler.XY_to_Sector(at.x(), at.y());
      // When the button is released outside the map, the far end of the drawn range is used: with
      // anchor 100 and range 100-180, that end is 180.
      Select(fAnchor, sector >= 0 ? sector
                                  : (fAnchor == fOverlay->Sel_First ? fOverlay->Sel_Last
                                                                    : fOverlay->Sel_First));
    } else if (type == QEvent::MouseMove && mouse.buttons() == Qt::NoButton) {
      const QString band = Band_Text_At(at.x(), at.y());
      if (!band.isEmpty()) {
        QToolTip::showText(fBox.mapToGlobal(at), band, &fBox);
        fBandTip = true;
      } else if (fBandTip) {
        QToolTip::hideText();
        fBandTip = false;
      }
    }
  });
  // The event is passed on, so the box's own handlers and signals still receive it.
  return QObject::eventFilter(Watched, Event);
}

}  // namespace quarvel
