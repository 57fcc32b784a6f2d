// One owner-drawn grid of the sector viewer: a header row, an offset column and either 16
// bytes a row in hexadecimal and as characters, or 64 characters a row. The grid shows a
// window of kViewerGridRows rows that TViewerRows slides over the drive; it draws a row's
// text in one call and the selected cell over it, and reads each visible sector once per
// paint through the drive's sector cache.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "engine/bad_sector_memo.h"
#include "engine/viewer_rows.h"

class QScrollBar;

namespace quarvel {

class TLowLevelDrive;

class TViewerGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 16;
  // Colours of the cells.
  static const QColor kBackground;  // character cells and the empty part
  static const QColor kHexCell;     // hexadecimal cells
  static const QColor kFixed;       // header and offset rows
  static const QColor kFirstRow;    // the offset column of a sector's first row
  static const QColor kSelected;    // selected cell (white text)
  static const QColor kUnreadable;  // cells of a sector that cannot be read
  static const QColor kUnreadableText;

  // Hex: 33 columns (offset, 16 hexadecimal, 16 characters); otherwise 2 (offset, 64
  // characters). Rows is the arithmetic of this grid, owned by the frame.
  TViewerGrid(bool Hex, TViewerRows& Rows, QWidget* parent = nullptr);

  void Set_Drive(TLowLevelDrive* Drive);
  // Column widths for the drive's sector count, measured with the grid's font.
  void Set_Column_Widths();

  bool Is_Hex() const { return fHex; }
  int64_t Top_Row() const { return fTop; }
  int64_t Row() const { return fRow; }
  int Col() const { return fCol; }
  // Fully visible data rows.
  int64_t Visible_Rows() const;
  int Col_Width(int Col) const;
  // Left edge of a column on the widget: the data columns move with the horizontal scroll bar,
  // the offset column stays.
  int Col_Left(int Col) const;
  // The width of all columns unscrolled; the horizontal bar appears when the grid is narrower.
  int Content_Width() const;
  // Shown below the rows while the columns do not fit the grid's width.
  QScrollBar* Scroll_Horizontal() const { return fHBar; }
  // Selects grid row Row (1..kViewerGridRows - 1) and column Col with Top as the top row;
  // repaints.
  void Select(int64_t Row, int Col, int64_t Top);
  // The grid row and column at a pixel, or -1 outside the cells.
  int64_t Row_At(int Y) const;
  int Col_At(int X) const;

  // Wide enough for every column: the window gives the viewer that width when it can.
  QSize sizeHint() const override;

  // Raised by a click on a data cell, after the selection moved there.
  std::function<void()> OnClick;
  // Raised by Ctrl+Home (End false) and Ctrl+End before the grid moves: the frame slides the
  // window and sets its scroll bar.
  std::function<void(bool End)> OnCtrlHomeEnd;
  // Whether clicks and keys are ignored (the frame's Begin_Update level).
  std::function<bool()> Updating;
  // Whether painting is skipped while updating (the text grid).
  bool SkipPaintWhileUpdating = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Paint_Rows(QPainter& P);
  void Paint_Header(QPainter& P);
  void Paint_Header_Digits(QPainter& P);
  // The selected cell over the row at Y just painted.
  void Paint_Selected(QPainter& P, int Y, int Ascent);
  // The last grid row that stands for a sector of the drive (at least 1).
  int64_t Last_Row() const;
  void Move_To(int64_t Row, int Col);
  // Places the horizontal bar for the current width and column widths.
  void Layout_Horizontal();
  // Scrolls horizontally so that column Col is in view.
  void Show_Col(int Col);
  // Height of the rows' area, above the horizontal bar when it shows.
  int Rows_Height() const;

  bool fHex;
  TViewerRows& fRows;
  TLowLevelDrive* fDrive = nullptr;
  int64_t fTop = 1;
  int64_t fRow = 1;
  int fCol = 1;
  int fCharWidth = 8;
  int fCol0Width = 50;
  QScrollBar* fHBar = nullptr;
  int fScrollX = 0;
  // Texts of one row, reused from row to row so that painting allocates no string per row.
  QString fHexText;
  QString fCharText;
  QString fCellText;
  uint8_t fSpare[kViewerSectorSize];
  // Sectors of this drive found unreadable: a repaint does not try them again.
  TBadSectorMemo fBadSectors;
};

}  // namespace quarvel
