/*
 * Paints the label's text itself, cut at the content width with a right ellipsis. Cut_Text_Tip
 * measures the same way to decide the tooltip. Size hints take their width from the typical text
 * when one is set, and allow shrinking to the width of "n/a".
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quarvel {

TElidedLabel::TElidedLabel(const QString& Text, QWidget* parent) : QLabel(Text, parent) {
  // As wide as the text where there is room, down to a few letters where there is none.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TElidedLabel::Set_Typical_Text(const QString& Text) {
  fTypicalText = Text;
  updateGeometry();
}

QString TElidedLabel::Cut_Text_Tip() const {
  // The same measure the painting cuts by.
  const QString whole = text();
  // The whole text is returned only when eliding at this width would change it.
  if (fontMetrics().elidedText(whole, Qt::ElideRight, contentsRect().width()) == whole)
    return QString();
  return whole;
}

QSize TElidedLabel::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  if (!fTypicalText.isEmpty()) {
    const QMargins margins = contentsMargins();
    // Only the width comes from the typical text; the height stays QLabel's.
    hint.setWidth(fontMetrics().horizontalAdvance(fTypicalText) + margins.left() + margins.right());
  }
  return hint;
}

QSize TElidedLabel::minimumSizeHint() const {
  // The minimum width is fixed at "n/a" whatever the text, so a layout may squeeze the label that
  // far.
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("n/a")),
               QLabel::minimumSizeHint().height());
}

bool TElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = Cut_Text_Tip();
    // Returning true in both branches keeps QLabel from showing any tooltip of its own.
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    }
    return true;
  }
  return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  // The label's alignment setting is not used: the text is always drawn left and vertically
  // centred.
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace quarvel
