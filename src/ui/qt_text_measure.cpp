/*
 * Measures a string's pixel width with Qt font metrics for a named font at a point size, and empty
 * text is 0 wide.
 */
#include "ui/qt_text_measure.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace quarvel {

int TQtTextMeasure::Text_Width(const std::string& text, const std::string& font_name,
                               int font_size) {
  if (text.empty()) return 0;
  const QFont font(QString::fromStdString(font_name), font_size);
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
}

}  // namespace quarvel
