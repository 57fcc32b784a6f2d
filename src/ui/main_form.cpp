// The main window's construction: controls, actions, menus and toolbar, and its life from the
// first showing to the end, with the idle and exception events.
#include "ui/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "drive/recent_images.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "engine/xy_list.h"
#include "foundation/error_handler.h"
#include "foundation/exceptions.h"
#include "foundation/user_interaction.h"
#include "fs/volume_descs.h"
#include "image/image_settings.h"
#include "ui/application_exception.h"
#include "ui/elided_label.h"
#include "ui/f_drvvi.h"
#include "ui/fft_strip.h"
#include "ui/hint_window.h"
#include "ui/legend_box.h"
#include "ui/map_paint_box.h"
#include "ui/map_scroll_bar.h"
#include "ui/map_work_surface.h"
#include "ui/memory_display.h"
#include "ui/position_indicator.h"
#include "ui/qt_map_surface.h"
#include "ui/qt_user_interaction.h"
#include "ui/select_drive.h"

namespace quarvel {

namespace {

constexpr int kIdleMs = 250;
constexpr const char* kNotYet = " (not available yet)";

struct TActionSpec {
  QAction* Tmainform::*Member;
  const char* Name;
  const char* Caption;      // toolbar caption
  const char* MenuCaption;  // menu item caption, nullptr when the same
  const char* Hint;         // nullptr for none
  bool Hidden;              // in no menu or toolbar, whatever happens
  bool NotYet;              // a command of a later version: shown, never enabled
};

}  // namespace

QAction* Tmainform::Action(const char* Name) const {
  return findChild<QAction*>(QString::fromLatin1(Name));
}

Tmainform::Tmainform(std::vector<std::string> Args, QWidget* parent)
    : QMainWindow(parent), fCommandLine(Parse_Main_Command_Line(std::move(Args))) {
  FormCreate();
}

Tmainform::~Tmainform() {
  // FormDestroy: the handler first (the paint box shows its raster), then the drives.
  fIdleTimer->stop();
  fWork.reset();
  PaintBox_Legend->OnPaint = nullptr;
  PaintBox1->Clear();
  PbHdl.reset();
  fSurface.reset();
  Drive = nullptr;
  VolDescs.reset();
  DList.reset();
  if (auto* ui = dynamic_cast<TQtUserInteraction*>(&User_Interaction());
      ui && ui->Main_Window() == this)
    ui->Set_Main_Window(nullptr);
}

void Tmainform::FormCreate() {
  setWindowTitle(QString::fromLatin1(kCaption));
  setObjectName(QStringLiteral("mainform"));
  // Dialogs of the Qt interaction belong to this window; the wait window sits on it.
  if (auto* ui = dynamic_cast<TQtUserInteraction*>(&User_Interaction())) ui->Set_Main_Window(this);

  Build_Actions();
  Build_Layout();
  Build_Menus_And_Toolbar();

  QSize size(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    size = size.boundedTo(avail.size());
    resize(size);
    move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
  } else {
    resize(size);
  }

  f_hint = new Tf_hint(this);
  f_hint->hide();
  f_select_drive = new Tf_select_drive(this);
  fMemory = std::make_unique<TMemoryDisplay>(Label_Memory);

  TMapWidgets widgets;
  widgets.Paintbox = PaintBox1;
  widgets.Legend = PaintBox_Legend;
  widgets.Scrollbar = ScrollBar1;
  widgets.Label_Clipping = Label_Clipping;
  widgets.Label_PixSec = Label_PixelProSector;
  widgets.Label_SnapshotDelta = Label_SnapShotDelta;
  widgets.Shape = Shape_Wrap;
  widgets.Progressbar = ProgressBar1;
  fSurface = std::make_unique<TQtMapSurface>(widgets);
  PbHdl = std::make_unique<TPbHdl>(*fSurface);
  PaintBox_Legend->OnPaint = [this] { PbHdl->Paint_Legend(); };
  Build_FFT();

  ProgressBar1->hide();
  SectorViewer->hide();
  PbHdl->Set_View(0);
  Set_View_Label();
  Label_SnapShotDelta->clear();
  OfferedDriveSelect = false;

  fIdleTimer = new QTimer(this);
  fIdleTimer->setInterval(kIdleMs);
  connect(fIdleTimer, &QTimer::timeout, this, &Tmainform::ApplicationEvents1Idle);
  fWork = std::make_unique<TMapWorkSurface>(*this);
  Update_Actions();
}

void Tmainform::Build_Actions() {
  static const TActionSpec kActions[] = {
      {&Tmainform::Action_Exit, "Action_Exit", "E&xit", nullptr, "Exit this program", false, false},
      {&Tmainform::Action_SelectDrive, "Action_SelectDrive", "&Drive", "Select &drive...",
       "Select a drive to view", false, false},
      {&Tmainform::Action_OpenRaid, "Action_OpenRaid", "Open RAID members...", nullptr,
       "Find the layout of a RAID set from its member disks or images and open it", false, false},
      {&Tmainform::Action_ReadDrive, "Action_ReadDrive", "Cache", "Drive -> Cache...",
       "Read the entire drive into the cache", false, false},
      {&Tmainform::Action_Load, "Action_Load", "Load data...", nullptr, "Load data into cache",
       false, false},
      {&Tmainform::Action_Save, "Action_Save", "Save data...", nullptr, "Save the cached data",
       false, false},
      {&Tmainform::Action_ExportSeries, "Action_ExportSeries", "Export Series", nullptr, nullptr,
       false, false},
      {&Tmainform::Action_ExportXORAnalysis, "Action_ExportXORAnalysis", "Export XOR Analysis",
       nullptr, nullptr, false, false},
      {&Tmainform::Action_ZoomIn, "Action_ZoomIn", "Zoom in", nullptr, "Zoom in", false, false},
      {&Tmainform::Action_ZoomOut, "Action_ZoomOut", "Zoom out", nullptr, "Zoom out", false, false},
      {&Tmainform::Action_Snapshot, "Action_Snapshot", "Miniature", nullptr,
       "Scale down the picture to a miniature to make the whole drive visible.", false, false},
      {&Tmainform::Action_SaveImage, "Action_SaveImage", "Save image", nullptr, nullptr, false,
       false},
      {&Tmainform::Action_Fathomer2, "Action_Fathomer2", "Call Fathomer", nullptr, "Call Fathomer",
       false, false},
      {&Tmainform::Action_Fathomer, "Action_Fathomer", "Call Fathomer", nullptr, "Call Fathomer",
       false, false},
      {&Tmainform::Action_FindCurrentFile, "Action_FindCurrentFile", "Find current file...",
       nullptr, "Find the file the current sector belongs to", true, false},
      {&Tmainform::Action_FFT, "Action_FFT", "FFT analysis", nullptr, nullptr, false, false},
      {&Tmainform::Action_Options, "Action_Options", "Options...", nullptr,
       "Change program options", false, false},
  };
  for (const TActionSpec& spec : kActions) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(spec.Name));
    const QString caption = QString::fromUtf8(spec.Caption);
    action->setText(spec.MenuCaption ? QString::fromUtf8(spec.MenuCaption) : caption);
    QString toolbar_caption = caption;
    action->setIconText(toolbar_caption.remove(QChar('&')));
    QString hint = spec.Hint ? QString::fromUtf8(spec.Hint) : QString();
    if (spec.NotYet) {
      if (hint.isEmpty()) hint = caption;
      hint = hint.remove(QChar('&')) + QString::fromLatin1(kNotYet);
      action->setEnabled(false);
    }
    action->setToolTip(hint.isEmpty() ? action->iconText() : hint);
    action->setStatusTip(hint);
    action->setVisible(!spec.Hidden);
    this->*spec.Member = action;
  }
  const QStyle* style = QApplication::style();
  Action_Exit->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));
  Action_SelectDrive->setIcon(style->standardIcon(QStyle::SP_DriveHDIcon));
  Action_Snapshot->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
  Action_SaveImage->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
  Action_ZoomIn->setIcon(
      QIcon::fromTheme(QStringLiteral("zoom-in"), style->standardIcon(QStyle::SP_ArrowUp)));
  Action_ZoomOut->setIcon(
      QIcon::fromTheme(QStringLiteral("zoom-out"), style->standardIcon(QStyle::SP_ArrowDown)));
  Action_Snapshot->setCheckable(true);

  connect(Action_Exit, &QAction::triggered, this, [this] { Guarded([this] { close(); }); });
  connect(Action_SelectDrive, &QAction::triggered, this,
          [this] { Action_SelectDriveExecute(true); });
  connect(Action_OpenRaid, &QAction::triggered, this, &Tmainform::Action_OpenRaidExecute);
  connect(Action_ReadDrive, &QAction::triggered, this, &Tmainform::Action_ReadDriveExecute);
  connect(Action_Load, &QAction::triggered, this, &Tmainform::Action_LoadExecute);
  connect(Action_Save, &QAction::triggered, this, &Tmainform::Action_SaveExecute);
  connect(Action_Fathomer2, &QAction::triggered, this, [this] { Launch_Fathomer(false); });
  connect(Action_Fathomer, &QAction::triggered, this, [this] { Launch_Fathomer(true); });
  connect(Action_Options, &QAction::triggered, this, &Tmainform::Action_OptionsExecute);
  connect(Action_ZoomIn, &QAction::triggered, this, &Tmainform::Action_ZoomInExecute);
  connect(Action_ZoomOut, &QAction::triggered, this, &Tmainform::Action_ZoomOutExecute);
  connect(Action_Snapshot, &QAction::triggered, this, &Tmainform::Action_SnapshotExecute);
  connect(Action_SaveImage, &QAction::triggered, this, &Tmainform::Action_SaveImageExecute);
  connect(Action_ExportSeries, &QAction::triggered, this, &Tmainform::Action_ExportSeriesExecute);
  connect(Action_ExportXORAnalysis, &QAction::triggered, this,
          &Tmainform::Action_ExportXORAnalysisExecute);
  // Finding the file of a sector is not part of this program: the command does nothing.

  static const char* const kViewNames[] = {"Action_View_Entropy", "Action_View_EntropyDiff",
                                           "Action_View_Datatype", "Action_View_MeanValue",
                                           "Action_View_StdDev"};
  fViewGroup = new QActionGroup(this);
  fViewGroup->setExclusive(true);
  for (int tag = 0; tag < kViewCount; ++tag) {
    auto* action = new QAction(QString::fromLatin1(View_Caption(tag)), fViewGroup);
    action->setObjectName(QString::fromLatin1(kViewNames[tag]));
    action->setData(tag);
    action->setCheckable(true);
    action->setChecked(tag == 0);
  }
  connect(fViewGroup, &QActionGroup::triggered, this, &Tmainform::Action_View_Execute);
}

void Tmainform::Build_Menus_And_Toolbar() {
  ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->addAction(Action_Exit);
  ToolBar1->addAction(Action_SelectDrive);
  ToolBar1->addAction(Action_Snapshot);
  ToolBar1->addAction(Action_SaveImage);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Action_ZoomIn);
  ToolBar1->addAction(Action_ZoomOut);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("Menu_File"));
  file->addAction(Action_SelectDrive);
  file->addAction(Action_OpenRaid);
  file->addAction(Action_ReadDrive);
  file->addSeparator();
  file->addAction(Action_Load);
  file->addAction(Action_Save);
  file->addSeparator();
  file->addAction(Action_ExportSeries);
  file->addAction(Action_ExportXORAnalysis);
  file->addSeparator();
  file->addAction(Action_Exit);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("Menu_View"));
  view->addAction(Action_ZoomIn);
  view->addAction(Action_ZoomOut);
  view->addSeparator();
  view->addActions(fViewGroup->actions());

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("Menu_Tools"));
  tools->addAction(Action_Fathomer2);
  tools->addAction(Action_FindCurrentFile);
  tools->addAction(Action_FFT);
  tools->addSeparator();
  tools->addAction(Action_Options);
  for (QMenu* menu : {file, view, tools}) menu->setToolTipsVisible(true);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(Action_Fathomer);
  PopupMenu1->addAction(Action_FindCurrentFile);
  PopupMenu1->addAction(Action_FFT);
  PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PaintBox1, &QWidget::customContextMenuRequested, this, &Tmainform::PopupMenu1Popup);
}

void Tmainform::Build_Layout() {
  const auto named_label = [](const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
  };
  // The labels whose texts change while the window is used: they ask for the room of their
  // text but can do with less, so a new text never changes how wide the left part must be
  // (the map would be resized, and scrolled, by a view switch).
  const auto changing_label = [](const QString& text, const char* name) {
    QLabel* label = new TElidedLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
  };

  // --- left part ---
  auto* left = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(4, 4, 4, 4);

  auto* header = new QHBoxLayout;
  auto* drive_box = new QVBoxLayout;
  drive_box->addWidget(new QLabel(QStringLiteral("Current drive:")));
  // Long texts (an image's path, a clipping of big numbers) are cut, not allowed to widen the
  // window.
  Label_CurrentDrive = changing_label(QStringLiteral("(none)"), "Label_CurrentDrive");
  drive_box->addWidget(Label_CurrentDrive);
  header->addLayout(drive_box, 1);
  Label_SnapShotDelta = changing_label(QString(), "Label_SnapShotDelta");
  header->addWidget(Label_SnapShotDelta);
  header->addSpacing(12);
  header->addWidget(new QLabel(QStringLiteral("Pixel/Sector:")));
  Label_PixelProSector = changing_label(QStringLiteral("1/1"), "Label_PixelProSector");
  header->addWidget(Label_PixelProSector);
  left_layout->addLayout(header);

  auto* map_area = new QWidget;
  map_area->setObjectName(QStringLiteral("Panel_Client"));
  auto* map_layout = new QHBoxLayout(map_area);
  map_layout->setContentsMargins(0, 0, 0, 0);
  map_layout->setSpacing(2);
  Shape_Wrap = new TPositionIndicator;
  PaintBox1 = new TMapPaintBox;
  ScrollBar1 = new TMapScrollBar;
  map_layout->addWidget(Shape_Wrap);
  map_layout->addWidget(PaintBox1, 1);
  map_layout->addWidget(ScrollBar1);
  left_layout->addWidget(map_area, 1);

  auto* legend_row = new QHBoxLayout;
  legend_row->addWidget(new QLabel(QStringLiteral("Legend:")));
  PaintBox_Legend = new TLegendBox;
  legend_row->addWidget(PaintBox_Legend, 1);
  left_layout->addLayout(legend_row);

  auto* footer = new QHBoxLayout;
  footer->addWidget(new QLabel(QStringLiteral("Clipping:")));
  Label_Clipping = changing_label(QString::fromLatin1(TPbHdl::kNoClipping), "Label_Clipping");
  footer->addWidget(Label_Clipping);
  footer->addSpacing(12);
  footer->addWidget(new QLabel(QStringLiteral("Sector:")));
  Label_Sector = changing_label(QStringLiteral("n/a"), "Label_Sector");
  footer->addWidget(Label_Sector);
  footer->addSpacing(12);
  Label_ViewName = changing_label(QString(), "Label_ViewName");
  footer->addWidget(Label_ViewName);
  Label_Value = changing_label(QStringLiteral("n/a"), "Label_Value");
  footer->addWidget(Label_Value);
  footer->addStretch(1);
  // The strip of the strongest periods under the mouse.
  Chart1 = new TFFTStrip;
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->hide();
  footer->addWidget(Chart1);
  left_layout->addLayout(footer);

  // --- right part ---
  auto* right = new QWidget;
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(4, 4, 4, 4);
  // The hex and text viewer of the hovered sector.
  SectorViewer = new Tf_fdrvvi;
  SectorViewer->setObjectName(QStringLiteral("SectorViewer"));
  right_layout->addWidget(SectorViewer, 1);
  auto* volume_row = new QHBoxLayout;
  volume_row->addWidget(new QLabel(QStringLiteral("Volume:")));
  auto* volume_label = new TElidedLabel(QStringLiteral("n/a"));
  // The right part is as wide as a usual volume text needs; longer ones are cut and show whole
  // in their tooltip.
  volume_label->Set_Typical_Text(QString::fromLatin1(kTypicalVolumeText));
  Label_Volume = volume_label;
  Label_Volume->setObjectName(QStringLiteral("Label_Volume"));
  volume_row->addWidget(Label_Volume, 1);
  right_layout->addLayout(volume_row);
  auto* region_row = new QHBoxLayout;
  region_row->addWidget(new QLabel(QStringLiteral("Region:")));
  Label_Region = new TElidedLabel(QStringLiteral("n/a"));
  Label_Region->setObjectName(QStringLiteral("Label_Region"));
  region_row->addWidget(Label_Region, 1);
  right_layout->addLayout(region_row);
  auto* fft_button = new QToolButton;
  fft_button->setObjectName(QStringLiteral("Button_FFT"));
  fft_button->setDefaultAction(Action_FFT);
  fft_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  right_layout->addWidget(fft_button);
  right_layout->addStretch(0);

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->addWidget(left);
  Splitter1->addWidget(right);
  // A wider window widens the map.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  setCentralWidget(Splitter1);

  // --- status line ---
  Label_Memory = named_label(QString(), "Label_Memory");
  statusBar()->addWidget(Label_Memory);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setMaximumWidth(200);
  // Coming and going with every paint, the bar must not change the status line's height: the
  // map would be resized and so painted again, without end.
  QSizePolicy keep = ProgressBar1->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  ProgressBar1->setSizePolicy(keep);
  statusBar()->addWidget(ProgressBar1);

  connect(PaintBox1, &TMapPaintBox::Mouse_Moved, this, &Tmainform::PaintBox1MouseMove);
  connect(PaintBox1, &TMapPaintBox::Mouse_Down, this, &Tmainform::PaintBox1MouseDown);
  connect(PaintBox1, &TMapPaintBox::Mouse_Up, this, &Tmainform::PaintBox1MouseUp);
  connect(PaintBox1, &TMapPaintBox::Resized, this, &Tmainform::Panel_ClientClientResize);
  connect(ScrollBar1, &TMapScrollBar::Scrolled, this, &Tmainform::ScrollBar1Scroll);
}

void Tmainform::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  Guarded([this] { FormShow(); });
}

void Tmainform::FormShow() {
  if (!DList) {
    DList = std::make_unique<TDriveList>();
    const TDriveClassDesc* disks = Drive_Class(dcBiosDrive);
    DList->Add_Default(Physical_Disk_Range(), disks, false);
    DList->Load_Default(disks);
    // Split images are cut by the fragment size: it must be set before the first one opens.
    if (fCommandLine.MultiImgSize) Apply_MultiImgSize_Switch(*fCommandLine.MultiImgSize);
    // One image that cannot be opened must not keep the others, or the command line, out.
    Run_Guarded([this] { Reopen_Recent_Images(*DList); });
    for (const std::string& image : fCommandLine.Images)
      Run_Guarded([&] { fStartDrive = Open_Command_Line_Image(image); });
  }
  if (!fShownOnce) {
    fShownOnce = true;
    // The size switches apply to the first showing; later ones keep what the user made of it.
    if (fCommandLine.Width) resize(*fCommandLine.Width, height());
    if (fCommandLine.Height) resize(width(), *fCommandLine.Height);
    // The right part starts as wide as it asks to be (a usual volume text); the map takes the
    // rest, at least half the window and never less than the left part needs.
    const int left_needs = Splitter1->widget(0)->minimumSizeHint().width();
    const int right = std::max(
        std::min({Splitter1->widget(1)->sizeHint().width(), width() / 2, width() - left_needs}), 0);
    Splitter1->setSizes({width() - right, right});
    QTimer::singleShot(0, this, &Tmainform::ApplicationEvents1Idle);
    fIdleTimer->start();
  }
}

TLowLevelDrive* Tmainform::Open_Command_Line_Image(const std::string& Image) {
  const std::exception_ptr reported_before = Error_Already_Shown();
  TLowLevelDrive* drive = DList->Get_Drive(Image);
  if (drive != nullptr) return drive;
  // A file that is there but cannot be an image (a folder, a device, a pipe, a file it may not
  // read) was reported while it was tried, by the image's own error box or the error dialog,
  // or the user cancelled on the way: one error per failure.
  std::error_code ec;
  if (Error_Already_Shown() != reported_before || std::filesystem::exists(Image, ec))
    throw EAbort("USER CANCEL NO SHOW");
  throw EFOpenError("Cannot open " + Image + " as a drive: no such file");
}

void Tmainform::ApplicationEvents1Idle() {
  Guarded([this] {
    if (!OfferedDriveSelect) {
      OfferedDriveSelect = true;
      if (fStartDrive)
        Take_Drive(fStartDrive, false);
      else
        Action_SelectDriveExecute(true);
    }
    Update_StatusLine();
  });
}

void Tmainform::ApplicationEvents1Exception(std::exception_ptr E) {
  Show_Unhandled_Exception(E);
}

void Tmainform::Update_StatusLine() {
  fMemory->Update_StatusLine();
}

void Tmainform::Update_Actions() {
  const bool drive = Drive != nullptr;
  Action_ReadDrive->setEnabled(drive);
  Action_Fathomer->setEnabled(drive);
  Action_Fathomer2->setEnabled(drive);
  Action_Save->setEnabled(PbHdl->Get_Drive() != nullptr);
  // The exports write what the map shows of its drive; without one there is nothing to write.
  Action_ExportSeries->setEnabled(PbHdl->Get_Drive() != nullptr);
  Action_ExportXORAnalysis->setEnabled(PbHdl->Get_Drive() != nullptr);
  Action_ZoomOut->setEnabled(PbHdl->Get_Scale() > 1);
  Action_FindCurrentFile->setEnabled(drive);
  Action_FFT->setEnabled(drive);
}

}  // namespace quarvel
