// Tf_fdrvvi, the hex and text viewer beside the map: the "HEX" tab (16 bytes a row) and the
// "ASCII" tab (64 characters a row), each a grid of a fixed row window slid over the drive by
// a 64-bit row offset, with a scroll bar of 0..1000 standing for the whole drive, and the
// position button that opens "Go to sector". It only reads the drive.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "engine/viewer_rows.h"

class QAction;
class QLabel;
class QScrollBar;
class QTabWidget;
class QToolButton;

namespace quarvel {

class TLowLevelDrive;
class TViewerGrid;

class Tf_fdrvvi : public QWidget {
  Q_OBJECT
 public:
  explicit Tf_fdrvvi(QWidget* parent = nullptr);

  void Set_Drive(TLowLevelDrive* ADrive);
  void Set_Position_Hex(int64_t ASector, int AOffset, bool ForceNewTopRow);
  void Set_Position_Ascii(int64_t ASector, int AOffset, bool ForceNewTopRow);
  void Set_Position(int64_t ASector, int AOffset, bool ForceNewTopRow);
  void Begin_Update() { ++UpdateLevel; }
  void End_Update() { --UpdateLevel; }
  // Repaints both grids.
  void Invalidate_Grids();

  void DrawGrid1Click();
  void DrawGrid2Click();
  void TabSheet1Show();
  void TabSheet2Show();
  void Action_GotoSectorUpdate();
  void Action_GotoSectorExecute();

  // Asks for the sector number (title, prompt, proposed text); false when cancelled. A dialog
  // unless replaced.
  std::function<bool(const QString& Title, const QString& Prompt, QString& Text)> InputQuery;

  TLowLevelDrive* Get_Drive() const { return Drive; }
  const TViewerRows& Rows_Hex() const { return RowsHex; }
  const TViewerRows& Rows_Ascii() const { return RowsAscii; }
  int64_t Get_CurrentSector() const { return CurrentSector; }
  int Get_CurrentOffset() const { return CurrentOffset; }
  int Get_UpdateLevel() const { return UpdateLevel; }
  TViewerGrid* Grid_Hex() const { return DrawGrid1; }
  TViewerGrid* Grid_Ascii() const { return DrawGrid2; }
  QScrollBar* Scroll_Hex() const { return ScrollBar1; }
  QScrollBar* Scroll_Ascii() const { return ScrollBar2; }
  QTabWidget* Pages() const { return PageControl1; }
  QToolButton* Position_Button() const { return SpeedButton_Position; }
  QLabel* Drive_Label() const { return Label_Drive; }
  QAction* Goto_Action() const { return Action_GotoSector; }

 private:
  // The scroll bar's gestures: lines and pages move the grid as its keys do, the ends as
  // Ctrl+Home and Ctrl+End, a dragged thumb jumps to the sector it stands for.
  void Scroll(TViewerGrid* Grid, QScrollBar* Bar, int Action);
  void Ctrl_Home_End(TViewerRows& Rows, QScrollBar* Bar, bool End);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  TViewerGrid* DrawGrid1 = nullptr;
  TViewerGrid* DrawGrid2 = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  QScrollBar* ScrollBar2 = nullptr;
  QWidget* Panel_Bottom = nullptr;
  QLabel* Label_Drive = nullptr;
  QWidget* Panel_SpeedButton = nullptr;
  QToolButton* SpeedButton_Position = nullptr;
  QAction* Action_GotoSector = nullptr;

  TLowLevelDrive* Drive = nullptr;
  TViewerRows RowsHex{16};
  TViewerRows RowsAscii{64};
  int UpdateLevel = 0;
  int64_t CurrentSector = 0;
  int CurrentOffset = 0;
};

}  // namespace quarvel
