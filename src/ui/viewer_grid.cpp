/*
 * Paints and drives the sector viewer grid. TViewerRows maps each grid row to a sector and a byte
 * offset within it. fTop is the first data row on screen, and fRow and fCol are the selected cell.
 * A horizontal scroll bar stores a pixel shift in fScrollX, and Col_Left subtracts that shift from
 * every data column while the offset column stays where it is. Each paint fetches the visible
 * sectors with Viewer_Sector_Bytes into fSpare and records failures in fBadSectors. Keys and
 * clicks move the selection through Move_To and Select. The OnClick, OnCtrlHomeEnd and Updating
 * callbacks let the owning frame react to input or block it.
 */
#include "ui/viewer_grid.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "drive/low_level_drive.h"
#include "engine/viewer_text.h"

namespace quarvel {

const QColor TViewerGrid::kBackground(254, 253, 203);
const QColor TViewerGrid::kHexCell(255, 232, 210);
const QColor TViewerGrid::kFixed(240, 240, 240);
const QColor TViewerGrid::kFirstRow(215, 219, 217);
const QColor TViewerGrid::kSelected(0, 0, 128);
const QColor TViewerGrid::kUnreadable(255, 204, 204);
const QColor TViewerGrid::kUnreadableText(176, 0, 0);

namespace {

// The bytes in a hex row and the characters in a text row; they also set the sizes of the reused
// row strings.
constexpr int kHexBytes = 16;
constexpr int kAsciiBytes = 64;
// The last row of the grid's fixed window.
constexpr int64_t kLastGridRow = kViewerGridRows - 1;

}  // namespace

TViewerGrid::TViewerGrid(bool Hex, TViewerRows& Rows, QWidget* parent)
    : QWidget(parent), fHex(Hex), fRows(Rows) {
  // A fixed-pitch font keeps a row's characters under their columns when the row is drawn
  // in one call.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(13);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole rect with kBackground first, so Qt need not clear the widget behind
  // it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Sized once: painting only writes into them.
  fHexText.resize(3 * kHexBytes);
  fCharText.resize(Hex ? kHexBytes : kAsciiBytes);
  fCellText.resize(2);
  fHBar = new QScrollBar(Qt::Horizontal, this);
  fHBar->setObjectName(Hex ? "Viewer_HScroll_Hex" : "Viewer_HScroll_Ascii");
  fHBar->hide();
  // The bar's value is the pixel shift itself; every repaint applies it through Col_Left.
  connect(fHBar, &QScrollBar::valueChanged, this, [this](int X) {
    fScrollX = X;
    update();
  });
  // Called after fHBar exists, because Layout_Horizontal places that bar.
  Set_Column_Widths();
}

void TViewerGrid::Set_Drive(TLowLevelDrive* Drive) {
  fDrive = Drive;
  // The memo of unreadable sectors belongs to the previous drive. The selection returns to row 1,
  // column 1, and the widths are measured again because the sector count sets the width of the
  // offset column.
  fBadSectors.Clear();
  fTop = 1;
  fRow = 1;
  fCol = 1;
  Set_Column_Widths();
  update();
}

void TViewerGrid::Set_Column_Widths() {
  const QFontMetrics metrics(font());
  // The width of one 'D' serves as the width of every character of the fixed-pitch font. It is
  // kept at least 1 so the bar's single step is never zero.
  fCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('D')));
  const QString total = QString::number(static_cast<qlonglong>(fRows.Total_Sectors()));
  // The offset column takes the wider of the total sector count in decimal and the word "Sector",
  // plus 2 pixels. For example, 1000000 sectors give 7 digits, which is wider than the 6 letters.
  fCol0Width = std::max(metrics.horizontalAdvance(total), metrics.horizontalAdvance("Sector")) + 2;
  Layout_Horizontal();
  updateGeometry();
}

int TViewerGrid::Content_Width() const {
  const int last = fHex ? 2 * kHexBytes : 1;
  // Adding fScrollX back undoes the shift Col_Left applies. With fCharWidth 8 and fCol0Width 50,
  // the hex grid gives 554 + 8 + 2 = 564 pixels.
  return Col_Left(last) + fScrollX + Col_Width(last) + 2;
}

void TViewerGrid::Layout_Horizontal() {
  const int overflow = Content_Width() - width();
  // Resetting the value to 0 also clears fScrollX through valueChanged, so no columns stay shifted
  // once everything fits.
  if (overflow <= 0) {
    fHBar->setValue(0);
    fHBar->hide();
    return;
  }
  const int bar_height = fHBar->sizeHint().height();
  fHBar->setGeometry(0, height() - bar_height, width(), bar_height);
  fHBar->setRange(0, overflow);
  fHBar->setSingleStep(fCharWidth);
  // The page step leaves out the offset column, since that column never scrolls.
  fHBar->setPageStep(std::max(1, width() - fCol0Width));
  fHBar->show();
}

void TViewerGrid::Show_Col(int Col) {
  const int left = Col_Left(Col);
  const int right = left + Col_Width(Col);
  // A column partly hidden under the offset column scrolls left by the overlap. One past the right
  // edge scrolls right by the excess, and setValue clamps the result to the bar's range.
  if (left < fCol0Width)
    fHBar->setValue(fScrollX - (fCol0Width - left));
  else if (right > width())
    fHBar->setValue(fScrollX + right - width());
}

int TViewerGrid::Rows_Height() const {
  return fHBar->isVisible() ? height() - fHBar->height() : height();
}

void TViewerGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout_Horizontal();
}

int TViewerGrid::Col_Width(int Col) const {
  if (Col == 0) return fCol0Width;
  // A hexadecimal cell holds its two digits and the gap to the next.
  if (fHex) return Col <= kHexBytes ? 3 * fCharWidth : fCharWidth;
  return kAsciiBytes * fCharWidth + 2;
}

int TViewerGrid::Col_Left(int Col) const {
  if (Col == 0) return 0;
  const int left = fCol0Width - fScrollX;
  if (!fHex) return left;
  if (Col <= kHexBytes) return left + (Col - 1) * 3 * fCharWidth;
  // For example, column 17 of the hex grid starts at fCol0Width - fScrollX + 48 * fCharWidth,
  // right after the 16 digit cells.
  return left + kHexBytes * 3 * fCharWidth + (Col - 1 - kHexBytes) * fCharWidth;
}

QSize TViewerGrid::sizeHint() const {
  return QSize(Content_Width(), 20 * kRowHeight);
}

int64_t TViewerGrid::Visible_Rows() const {
  // The header row does not count. A 200-pixel area gives 200 / 16 - 1 = 11 rows, and never fewer
  // than 1.
  return std::max(1, Rows_Height() / kRowHeight - 1);
}

int64_t TViewerGrid::Last_Row() const {
  // Clamped to 1..kLastGridRow, so a drive with fewer rows than the window still allows row 1.
  return std::clamp<int64_t>(fRows.Total_Rows() - 1 - fRows.Row_Offset(), 1, kLastGridRow);
}

int64_t TViewerGrid::Row_At(int Y) const {
  // The header maps to row 0 and a point above the widget to -1. For example, Y = 40 with fTop = 5
  // gives 5 + 24 / 16 = row 6.
  if (Y < kRowHeight) return Y >= 0 ? 0 : -1;
  return fTop + (Y - kRowHeight) / kRowHeight;
}

int TViewerGrid::Col_At(int X) const {
  // Columns are tested in order from 0, so the offset column wins where the two overlap. A point
  // right of the last column gives -1.
  const int last = fHex ? 2 * kHexBytes : 1;
  // Columns scrolled under the offset column are hidden by it.
  for (int c = 0; c <= last; ++c)
    if (X >= Col_Left(c) && X < Col_Left(c) + Col_Width(c)) return c;
  return -1;
}

void TViewerGrid::Select(int64_t Row, int Col, int64_t Top) {
  // Select clamps only to the grid window. Move_To, which the keys use, also keeps the row within
  // Last_Row.
  fRow = std::clamp<int64_t>(Row, 1, kLastGridRow);
  fCol = std::clamp(Col, 1, fHex ? 2 * kHexBytes : 1);
  fTop = std::clamp<int64_t>(Top, 1, kLastGridRow);
  update();
}

void TViewerGrid::Move_To(int64_t Row, int Col) {
  const int64_t row = std::clamp<int64_t>(Row, 1, Last_Row());
  int64_t top = fTop;
  if (row < top) top = row;
  // Scrolls only as far as needed. With fTop 10, 11 visible rows and a target of row 21, the top
  // becomes 21 - 11 + 1 = 11.
  if (row >= top + Visible_Rows()) top = row - Visible_Rows() + 1;
  Select(row, Col, top);
  Show_Col(fCol);
}

void TViewerGrid::paintEvent(QPaintEvent*) {
  // Painting is skipped only when the flag is set and an Updating callback says an update is
  // running.
  if (SkipPaintWhileUpdating && Updating && Updating()) return;
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  // A paint never raises: a drive that fails in an unforeseen way leaves the rest unpainted.
  try {
    Paint_Header(p);
    Paint_Rows(p);
  } catch (...) {
  }
}

void TViewerGrid::Paint_Header(QPainter& P) {
  P.fillRect(0, 0, width(), kRowHeight, kFixed);
  P.setPen(Qt::black);
  if (fHex) Paint_Header_Digits(P);
  // Over the digits scrolled to the left.
  P.fillRect(0, 0, fCol0Width, kRowHeight, kFixed);
  P.drawText(QRect(1, 2, fCol0Width, kRowHeight - 2), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("Sector"));
}

void TViewerGrid::Paint_Header_Digits(QPainter& P) {
  for (int c = 1; c <= kHexBytes; ++c) fHexText[3 * (c - 1)] = QChar(u' ');
  for (int c = 1; c <= kHexBytes; ++c) {
    // Each header cell reads " X ", which puts the digit over the second digit of the data cell
    // below it.
    fHexText[3 * (c - 1) + 1] = QLatin1Char("0123456789ABCDEF"[c - 1]);
    fHexText[3 * (c - 1) + 2] = QChar(u' ');
  }
  P.drawText(QPoint(Col_Left(1) + 1, 2 + P.fontMetrics().ascent()), fHexText);
}

void TViewerGrid::Paint_Rows(QPainter& P) {
  if (fDrive == nullptr) return;
  const int64_t total = fRows.Total_Sectors();
  const int ascent = P.fontMetrics().ascent();
  const int bytes_per_row = fRows.Bytes_Per_Row();
  const int data_left = Col_Left(1);
  // In the text grid the characters start at column 1, so both areas begin at the same edge.
  const int char_left = fHex ? Col_Left(kHexBytes + 1) : data_left;
  const int hex_width = kHexBytes * 3 * fCharWidth;
  const int char_width = fHex ? kHexBytes * fCharWidth : Col_Width(1);
  // The sector whose bytes were fetched last in this paint: its rows follow one another.
  int64_t fetched = -1;
  const uint8_t* sector_bytes = nullptr;
  // The extra row fills the partly visible strip at the bottom; the loop also stops at
  // kLastGridRow and at the first row past the drive.
  const int64_t rows = Rows_Height() / kRowHeight + 1;
  for (int64_t i = 0; i < rows; ++i) {
    const int64_t row = fTop + i;
    if (row > kLastGridRow) break;
    const int y = kRowHeight * static_cast<int>(i + 1);
    const int64_t sector = fRows.Sector_Of(row);
    const int offset = fRows.Offset_Of(row);
    // Rows past the drive are blank.
    if (sector >= total) break;
    // Consecutive rows of the same sector reuse the bytes fetched once for them. fetched starts at
    // -1 in every paint, so each paint reads again. The error code is not used here.
    if (sector != fetched) {
      uint16_t code = 0;
      sector_bytes = Viewer_Sector_Bytes(*fDrive, sector, fSpare, code, &fBadSectors);
      fetched = sector;
    }
    // A null sector pointer marks the row as unreadable and is passed as it is to Viewer_Chars and
    // Viewer_Hex_Digits.
    const uint8_t* bytes = sector_bytes == nullptr ? nullptr : sector_bytes + offset;
    const bool bad = bytes == nullptr;
    P.setPen(bad ? kUnreadableText : Qt::black);
    // The character buffer holds the widest row, and only bytes_per_row entries are copied into
    // fCharText.
    char16_t chars[kAsciiBytes];
    Viewer_Chars(bytes, bytes_per_row, chars);
    for (int k = 0; k < bytes_per_row; ++k) fCharText[k] = QChar(chars[k]);
    if (fHex) {
      char digits[2 * kHexBytes];
      Viewer_Hex_Digits(bytes, kHexBytes, digits);
      for (int k = 0; k < kHexBytes; ++k) {
        fHexText[3 * k] = QLatin1Char(digits[2 * k]);
        fHexText[3 * k + 1] = QLatin1Char(digits[2 * k + 1]);
        fHexText[3 * k + 2] = QChar(u' ');
      }
      P.fillRect(data_left, y, hex_width, kRowHeight, bad ? kUnreadable : kHexCell);
      P.drawText(QPoint(data_left + 1, y + 2 + ascent), fHexText);
    }
    P.fillRect(char_left, y, char_width, kRowHeight, bad ? kUnreadable : kBackground);
    P.drawText(QPoint(char_left + 1, y + 2 + ascent), fCharText);

    // The selected cell is painted after the row's data but before the offset column, so a
    // selected cell scrolled to the left stays under that column.
    if (row == fRow) Paint_Selected(P, y, ascent);
    // The offset column last, over the data scrolled to the left of it.
    char label[24];
    const int n = Viewer_Row_Label(sector, offset, label);
    // A sector's first row shows its label left-aligned on kFirstRow. The following rows show
    // theirs right-aligned on kFixed.
    P.fillRect(0, y, fCol0Width, kRowHeight, offset == 0 ? kFirstRow : kFixed);
    P.setPen(Qt::black);
    const QString label_text = QString::fromLatin1(label, n);
    if (offset == 0)
      P.drawText(QPoint(1, y + 2 + ascent), label_text);
    else
      P.drawText(
          QPoint(fCol0Width - P.fontMetrics().horizontalAdvance(label_text) - 1, y + 2 + ascent),
          label_text);
  }
}

void TViewerGrid::Paint_Selected(QPainter& P, int Y, int Ascent) {
  // The selected cell over the row: navy with white text, and the focus frame.
  const QRect cell(Col_Left(fCol), Y, Col_Width(fCol), kRowHeight);
  P.fillRect(cell, kSelected);
  P.setPen(Qt::white);
  // The text grid has one cell per row, so the whole row is drawn again in white. A digit cell
  // takes its two digits from fHexText, and a character cell takes one character: column 20 shows
  // fCharText[3].
  if (!fHex) {
    P.drawText(QPoint(cell.left() + 1, Y + 2 + Ascent), fCharText);
  } else if (fCol <= kHexBytes) {
    fCellText[0] = fHexText[3 * (fCol - 1)];
    fCellText[1] = fHexText[3 * (fCol - 1) + 1];
    P.drawText(QPoint(cell.left() + 1, Y + 2 + Ascent), fCellText);
  } else {
    P.drawText(QPoint(cell.left() + 1, Y + 2 + Ascent), QString(fCharText[fCol - 1 - kHexBytes]));
  }
  // The dotted frame appears only while the grid has focus, so a grid without focus still shows
  // its selection.
  if (hasFocus()) {
    P.setPen(QPen(Qt::white, 1, Qt::DotLine));
    P.drawRect(cell.adjusted(0, 0, -1, -1));
  }
}

void TViewerGrid::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int64_t page = Visible_Rows();
  const int last_col = fHex ? 2 * kHexBytes : 1;
  switch (event->key()) {
    case Qt::Key_Up:
      Move_To(fRow - 1, fCol);
      break;
    case Qt::Key_Down:
      Move_To(fRow + 1, fCol);
      break;
    case Qt::Key_PageUp:
      // Page keys shift fTop by a page first, and Move_To then adjusts it if the row fell outside
      // the view.
      fTop = std::max<int64_t>(1, fTop - page);
      Move_To(fRow - page, fCol);
      break;
    case Qt::Key_PageDown:
      // The top stays where a full page still fits. With Last_Row 100 and a page of 11, fTop is at
      // most 90.
      fTop = std::clamp<int64_t>(fTop + page, 1, std::max<int64_t>(1, Last_Row() - page + 1));
      Move_To(fRow + page, fCol);
      break;
    case Qt::Key_Left:
      Move_To(fRow, std::max(1, fCol - 1));
      break;
    case Qt::Key_Right:
      Move_To(fRow, std::min(last_col, fCol + 1));
      break;
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool end = event->key() == Qt::Key_End;
      // Plain Home and End move to the first or last column. The Ctrl variants leave the column as
      // it is and move the row.
      if (!ctrl) {
        Move_To(fRow, end ? last_col : 1);
        break;
      }
      if (Updating && Updating()) break;
      // The frame slides its window first, so Last_Row is read only after that, and then reflects
      // the new window.
      if (OnCtrlHomeEnd) OnCtrlHomeEnd(end);
      Move_To(end ? Last_Row() : 1, fCol);
      break;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

void TViewerGrid::mousePressEvent(QMouseEvent* event) {
  // Focus is taken first, so the cell that is clicked is painted with the focus frame.
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  const int64_t row = Row_At(at.y());
  const int col = Col_At(at.x());
  // Clicks on the header, on the offset column, outside the columns or below the last row change
  // nothing.
  if (row < 1 || col < 1 || row > Last_Row()) return;
  Select(row, col, fTop);
  // While an update is running the selection still moves, but OnClick is not raised.
  if (Updating && Updating()) return;
  if (OnClick) OnClick();
}

void TViewerGrid::wheelEvent(QWheelEvent* event) {
  // 40 units make one row, so a standard 120-unit notch scrolls 3 rows. Turning the wheel up,
  // which gives a positive delta, moves toward row 1. The selection stays where it is.
  const int steps = event->angleDelta().y() / 40;
  fTop = std::clamp<int64_t>(fTop - steps, 1, Last_Row());
  update();
}

bool TViewerGrid::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  // The offset column of a sector that cannot be read says why.
  const QPoint at = static_cast<QHelpEvent*>(event)->pos();
  const int64_t row = Row_At(at.y());
  QString tip;
  // A tip appears only over the offset column of a data row of a drive. It reads the sector again
  // to learn its error code.
  if (fDrive != nullptr && row >= 1 && row <= Last_Row() && Col_At(at.x()) == 0) {
    try {
      const int64_t sector = fRows.Sector_Of(row);
      uint16_t code = 0;
      if (Viewer_Sector_Bytes(*fDrive, sector, fSpare, code, &fBadSectors) == nullptr)
        tip = QString::fromStdString("Sector " + std::to_string(sector) +
                                     " cannot be read: " + fDrive->Info_Error_Code(code));
    } catch (...) {
    }
  }
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
  // An exception leaves the tip empty, so any tip already shown is hidden. The event is always
  // reported as handled.
  return true;
}

}  // namespace quarvel
