#include "ui/elided_label.h"

#include <QPainter>

namespace quarvel {

TElidedLabel::TElidedLabel(const QString& Text, QWidget* parent) : QLabel(Text, parent) {
  // As wide as the text where there is room, down to a few letters where there is none.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize TElidedLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("n/a")),
               QLabel::minimumSizeHint().height());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace quarvel
