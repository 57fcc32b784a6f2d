// Tmainform, the program's main window: the map of the current drive with its legend, scroll
// bar and position indicator, the labels that tell what lies under the mouse, and the commands
// of the toolbar, the menus and the map's context menu. It owns the drive list, the current
// drive's map handler and the map surface the handler paints through.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/lcg_random.h"
#include "ui/application_exception.h"
#include "ui/main_command_line.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;

namespace quarvel {

class TDriveList;
class TVolumeDescs;
class TLowLevelDrive;
class TPbHdl;
class TQtMapSurface;
class TMapPaintBox;
class TLegendBox;
class TMapScrollBar;
class TPositionIndicator;
class TMemoryDisplay;
class TMapWorkSurface;
class Tf_hint;
class Tf_select_drive;
class Tf_fdrvvi;
class Tf_fftchart;
class TFFTStrip;
class TXYList;

class Tmainform : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Quarvel (Version 0.12)";
  static constexpr int kClientWidth = 984;
  static constexpr int kClientHeight = 691;
  // A volume text of usual length: the right part starts wide enough for it.
  static constexpr const char* kTypicalVolumeText =
      "?: 2 MB (4,096 sectors), FAT12, 2 sec/cluster, start at 2,048";
  // The last sector the hover labels describe: the map holds at most 2^32 - 1 sectors.
  static constexpr int64_t kLastMapSector = 4294967294;

  // Args: the command line without the program name.
  explicit Tmainform(std::vector<std::string> Args = {}, QWidget* parent = nullptr);
  ~Tmainform() override;

  // --- commands (each runs guarded; errors end in ApplicationEvents1Exception) ---
  // Runs the drive dialog and takes the chosen drive. FromUI: the user asked for it (the map
  // is cleared at once), not another command.
  void Action_SelectDriveExecute(bool FromUI = true);
  // Makes Chosen (a drive of the drive list) the current drive. When the map declines it (the
  // 2 TB question answered Cancel) everything stays with the previous drive.
  void Take_Drive(TLowLevelDrive* Chosen, bool FromUI);
  // Finds the geometry of a RAID set from the members the user chooses and opens the
  // candidate chosen as a virtual image.
  void Action_OpenRaidExecute();
  void Action_ReadDriveExecute();
  void Action_SaveExecute();
  void Action_LoadExecute();
  void Action_OptionsExecute();
  // Starts the external explorer at LastSector; ReturnMouse: the pointer goes back to where the
  // map's context menu opened.
  void Launch_Fathomer(bool ReturnMouse);
  void Action_ZoomInExecute();
  void Action_ZoomOutExecute();
  void Action_View_Execute(QAction* Sender);
  void Action_SnapshotExecute();
  // The map picture with its caption, the visible series and the XOR analysis, each to a file
  // the user chooses.
  void Action_SaveImageExecute();
  void Action_ExportSeriesExecute();
  void Action_ExportXORAnalysisExecute();
  // The spectral analysis of the run from LastSector in the chart window.
  void Action_FFTExecute();
  // The enabling rules of the actions.
  void Update_Actions();

  // --- events ---
  void ApplicationEvents1Idle();
  void ApplicationEvents1Exception(std::exception_ptr E);
  void PaintBox1MouseMove(int X, int Y, bool LeftHeld);
  void PaintBox1MouseDown(int X, int Y);
  void PaintBox1MouseUp(int X, int Y);
  void PopupMenu1Popup(const QPoint& Pos);
  // Final: the end of a scroll gesture.
  void ScrollBar1Scroll(bool Final);
  void Panel_ClientClientResize();
  void Update_StatusLine();

  // --- state ---
  TDriveList* Get_DList() const { return DList.get(); }
  TLowLevelDrive* Get_Drive() const { return Drive; }
  TPbHdl& Get_PbHdl() const { return *PbHdl; }
  int64_t Get_LastSector() const { return LastSector; }
  int64_t Get_DistantSector() const { return DistantSector; }
  QPoint Get_MousePos() const { return MousePos; }
  bool Get_OfferedDriveSelect() const { return OfferedDriveSelect; }
  TMemoryDisplay& Memory_Display() const { return *fMemory; }
  Tf_hint* Hint() const { return f_hint; }
  Tf_select_drive* Drive_Dialog() const { return f_select_drive; }
  TMapPaintBox* Map_Box() const { return PaintBox1; }
  Tf_fdrvvi* Sector_Viewer() const { return SectorViewer; }
  QMenu* Map_Context_Menu() const { return PopupMenu1; }
  const TVolumeDescs* Get_VolDescs() const { return VolDescs.get(); }
  // Navigation, go-to, partition overlay and selection over the map.
  TMapWorkSurface& Work_Surface() const { return *fWork; }
  TFFTStrip* FFT_Strip() const { return Chart1; }
  Tf_fftchart* FFT_Chart() const { return f_fftchart; }
  // The action of that object name ("Action_ZoomIn", ...), or nullptr.
  QAction* Action(const char* Name) const;
  // The generator the XOR analysis draws its sectors from, seeded when the window is made.
  TLcgRandom& Xor_Random() { return fXorRandom; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // The drive of an image named on the command line; "no such file" when there is no such
  // file, a silent abort when opening the file reported why it is no image.
  TLowLevelDrive* Open_Command_Line_Image(const std::string& Image);
  void Build_Actions();
  void Build_Menus_And_Toolbar();
  void Build_Layout();
  // Runs Body guarded, then brings the actions' enabled states up to date. A template: the mouse
  // moves through here, and a std::function would allocate for every move.
  template <class F>
  void Guarded(F&& Body) {
    Run_Guarded(std::forward<F>(Body));
    Update_Actions();
  }
  // Asks for one repaint of the map (with the scroll bar adjusted first) once queued events
  // have run; requests made before it runs are one.
  void Request_Repaint();
  // Builds the volume descriptions of the current drive; the Volume and Region labels describe
  // the hovered sector through them.
  void Retrieve_Boot_Sectors();
  // Shows Sector and its value in the current view in the footer; false (labels unchanged)
  // when the map has no such sector.
  bool Show_Value_Of(int64_t Sector);
  // The footer's sector and value back to "n/a": no sector of the current drive is described.
  void Clear_Value_Labels();
  void Set_View_Label();
  // The chart window, installed as the map's spectrum view, and the FFT command.
  void Build_FFT();
  // The strip of the strongest periods of the run from Sector, or no strip when hot tracking
  // is off.
  void Hot_Track(int64_t Sector);

  std::unique_ptr<TDriveList> DList;
  TLowLevelDrive* Drive = nullptr;  // owned by DList
  // The FAT and NTFS volumes of Drive; absent until a drive's boot sectors were looked at.
  std::unique_ptr<TVolumeDescs> VolDescs;
  std::unique_ptr<TQtMapSurface> fSurface;
  std::unique_ptr<TPbHdl> PbHdl;
  int64_t LastSector = -1;
  // The sector the footer describes, -1 when none: a view switch shows its value anew.
  int64_t fShownSector = -1;
  int64_t DistantSector = 0;
  QPoint MousePos;
  bool OfferedDriveSelect = false;
  std::unique_ptr<TMemoryDisplay> fMemory;
  // The XOR analysis' own: drawing its samples leaves the generator of the virtual images'
  // fillers, and so their bytes, as they were.
  TLcgRandom fXorRandom{TLcgRandom::Start_Up_Seed()};
  std::unique_ptr<TMapWorkSurface> fWork;

  TMainCommandLine fCommandLine;
  bool fShownOnce = false;
  // The last image named on the command line, taken instead of offering the drive dialog.
  TLowLevelDrive* fStartDrive = nullptr;
  bool fRepaintQueued = false;
  bool fInMouseMove = false;
  QTimer* fIdleTimer = nullptr;

  // --- controls ---
  QToolBar* ToolBar1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QLabel* Label_CurrentDrive = nullptr;
  QLabel* Label_SnapShotDelta = nullptr;
  QLabel* Label_PixelProSector = nullptr;
  TPositionIndicator* Shape_Wrap = nullptr;
  TMapPaintBox* PaintBox1 = nullptr;
  TMapScrollBar* ScrollBar1 = nullptr;
  TLegendBox* PaintBox_Legend = nullptr;
  QLabel* Label_Clipping = nullptr;
  QLabel* Label_Sector = nullptr;
  QLabel* Label_ViewName = nullptr;
  QLabel* Label_Value = nullptr;
  TFFTStrip* Chart1 = nullptr;
  Tf_fdrvvi* SectorViewer = nullptr;
  QLabel* Label_Volume = nullptr;
  QLabel* Label_Region = nullptr;
  QLabel* Label_Memory = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QActionGroup* fViewGroup = nullptr;
  Tf_hint* f_hint = nullptr;
  Tf_select_drive* f_select_drive = nullptr;
  Tf_fftchart* f_fftchart = nullptr;
  // The hover's candidate periods, refilled on every move.
  std::unique_ptr<TXYList> fHotList;

  // --- actions ---
  QAction* Action_Exit = nullptr;
  QAction* Action_SelectDrive = nullptr;
  QAction* Action_OpenRaid = nullptr;
  QAction* Action_ReadDrive = nullptr;
  QAction* Action_Load = nullptr;
  QAction* Action_Save = nullptr;
  QAction* Action_ExportSeries = nullptr;
  QAction* Action_ExportXORAnalysis = nullptr;
  QAction* Action_ZoomIn = nullptr;
  QAction* Action_ZoomOut = nullptr;
  QAction* Action_Snapshot = nullptr;
  QAction* Action_SaveImage = nullptr;
  QAction* Action_Fathomer2 = nullptr;
  QAction* Action_Fathomer = nullptr;
  QAction* Action_FindCurrentFile = nullptr;
  QAction* Action_FFT = nullptr;
  QAction* Action_Options = nullptr;
};

}  // namespace quarvel
