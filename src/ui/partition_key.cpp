/*
 * Draws the key as a column of rows, each kRowHeight pixels high, with a swatch inset in the row
 * and the caption to its right. Set_Entries replaces the rows, hides the widget when there are
 * none and asks for a new layout and repaint. sizeHint sizes the key to the widest caption, and a
 * tooltip event picks the row under the pointer by dividing its y by the row height.
 */
#include "ui/partition_key.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/qt_map_surface.h"

namespace quarvel {

TPartitionKey::TPartitionKey(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PartitionKey"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TPartitionKey::Set_Entries(std::vector<TEntry> Entries) {
  fEntries = std::move(Entries);
  setVisible(!fEntries.empty());
  updateGeometry();
  update();
}

QSize TPartitionKey::sizeHint() const {
  int width = 0;
  for (const TEntry& e : fEntries)
    width = std::max(width, fontMetrics().horizontalAdvance(e.Caption));
  // The width is the swatch column (kRowHeight), 4 pixels of gap, the widest caption and 2 pixels
  // of margin; the height is one row per entry, so three entries give 48.
  return QSize(kRowHeight + 4 + width + 2, static_cast<int>(fEntries.size()) * kRowHeight);
}

void TPartitionKey::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int y = 0;
  for (const TEntry& e : fEntries) {
    p.fillRect(QRect(0, y + 2, kRowHeight - 4, kRowHeight - 4), To_QColor(e.Color));
    p.setPen(Qt::black);
    p.drawText(QRect(kRowHeight, y, width() - kRowHeight, kRowHeight),
               Qt::AlignVCenter | Qt::AlignLeft, e.Caption);
    y += kRowHeight;
  }
}

bool TPartitionKey::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // Integer division maps a pointer y to its row, so y 37 gives row 2. Below the last row the
    // tip is hidden. Returning true in both cases keeps QWidget from handling the tooltip itself.
    const int row = help->pos().y() / kRowHeight;
    if (row >= 0 && row < static_cast<int>(fEntries.size()))
      QToolTip::showText(help->globalPos(), fEntries[static_cast<size_t>(row)].Text, this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace quarvel
