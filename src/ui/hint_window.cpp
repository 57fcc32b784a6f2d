/*
 * Tf_hint is a frameless, always-on-top tooltip window that opens without taking focus, with a
 * centred, wrapping label in black on kColor.
 */
#include "ui/hint_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace quarvel {

namespace {

constexpr int kMinWidth = 60;
constexpr int kHeight = 20;

}  // namespace

Tf_hint::Tf_hint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("f_hint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(kColor));
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  fLabel = new QLabel(this);
  fLabel->setAlignment(Qt::AlignCenter);
  fLabel->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->addWidget(fLabel);
  resize(kMinWidth, kHeight);
}

void Tf_hint::SetText(const std::string& Txt) {
  const QString text = QString::fromStdString(Txt);
  fLabel->setText(text);
  // Wide enough for a 10-digit distance; a longer text wraps.
  const int wanted = fontMetrics().horizontalAdvance(text) + 12;
  // SetText never narrows the window: the new width is the larger of the current one and the
  // text's advance plus 12, clamped to 60..240. For example, an advance of 30 gives 60, and one of
  // 300 gives 240 with the rest wrapped. The height stays 20.
  resize(std::max(width(), std::clamp(wanted, kMinWidth, 4 * kMinWidth)), height());
}

QString Tf_hint::Text() const {
  return fLabel->text();
}

}  // namespace quarvel
