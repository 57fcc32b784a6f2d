/*
 * Shows a frameless tool window with a title, a line of text, a progress bar with a transfer rate,
 * and a hint that Esc stops. Show_Text is the only call that changes it: it sets the text, resizes
 * the window, updates the bar, pins the window to an anchor and shows it. The window hides itself
 * whenever it loses activation.
 */
#include "ui/wait_window.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quarvel {

Tf_plwait2::Tf_plwait2(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool) {
  fTitle = new QLabel(QStringLiteral("PLEASE WAIT..."));
  fTitle->setObjectName(QStringLiteral("wait_title"));
  fTitle->setAlignment(Qt::AlignCenter);
  fText = new QLabel;
  fText->setObjectName(QStringLiteral("wait_text"));
  fText->setAlignment(Qt::AlignCenter);

  auto* bar_panel = new QWidget;
  auto* bar_layout = new QHBoxLayout(bar_panel);
  bar_layout->setContentsMargins(4, 4, 4, 4);
  fProgress = new QProgressBar;
  fProgress->setRange(0, 100);
  fProgress->setTextVisible(true);
  fProgress->setFormat(QStringLiteral("%p %"));
  bar_layout->addWidget(fProgress, 1);
  fRate = new QLabel;
  fRate->setObjectName(QStringLiteral("wait_rate"));
  bar_layout->addWidget(fRate);
  fStop = new QLabel(QStringLiteral("Esc stops"));
  fStop->setObjectName(QStringLiteral("wait_stop"));
  bar_layout->addWidget(fStop);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fTitle);
  layout->addWidget(fText);
  layout->addWidget(bar_panel);
  // The panels must not push the window past its fixed height.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  setMinimumSize(1, 1);
  resize(kWidth, kHeight);
}

int Tf_plwait2::Pixel_Width(const QString& text) const {
  return QFontMetrics(fText->font()).horizontalAdvance(text);
}

int Tf_plwait2::Min_Width() const {
  // The window is never narrower than one and a half times the title's width.
  return Pixel_Width(fTitle->text()) * 3 / 2;
}

std::string Tf_plwait2::Rate_Text(int64_t From, int64_t N, int64_t ElapsedMs) {
  // Returns an empty string until sectors have advanced and time has passed. Each sector counts as
  // 512 bytes: 204800 sectors in 1000 ms give "100.0 MB/s".
  if (From < 0 || N <= From || ElapsedMs <= 0) return {};
  const double mb_per_s =
      static_cast<double>(N - From) * 512.0 / 1048576.0 / (static_cast<double>(ElapsedMs) / 1000.0);
  return QString::number(mb_per_s, 'f', 1).toStdString() + " MB/s";
}

void Tf_plwait2::Show_Text(const std::string& text, int progress, int width,
                           const QWidget* anchor) {
  // A whole-drive run tells its sector in its texts; the rate comes from how they advance.
  if (text.rfind("Sector ", 0) == 0) {
    bool ok = false;
    const int64_t sector =
        QString::fromStdString(text.substr(7)).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (ok && fRunFrom < 0) {
      fRunFrom = sector;
      fRunClock.start();
    } else if (ok) {
      fRate->setText(QString::fromStdString(Rate_Text(fRunFrom, sector, fRunClock.elapsed())));
    }
  } else {
    fRunFrom = -1;
    fRate->clear();
  }
  const QString new_text = QString::fromStdString(text);
  if (new_text != fCurrentText) {
    fCurrentText = new_text;
    fText->setText(new_text);
    if (width < 0) {
      const int min_width = Min_Width();
      const int w = std::max(Pixel_Width(new_text) * 3 / 2, min_width);
      // The width changes only when the text needs over 10/9 of the current width or under half of
      // it. For example, at 300 pixels a need of 400 resizes the window to 600, leaving slack.
      if (this->width() * 10 / 9 < w || w < this->width() / 2)
        resize(std::max(w * 3 / 2, min_width), kHeight);
    } else {
      resize(width, kHeight);
    }
  }
  // A progress of -1 hides the bar; any other value is clamped to 0..100.
  fProgress->setVisible(progress != -1);
  if (progress != -1) fProgress->setValue(std::clamp(progress, 0, 100));
  if (anchor) {
    const QRect frame = anchor->frameGeometry();
    // The window's bottom-right corner meets the anchor's frame corner, using the fixed height.
    move(frame.right() - this->width() + 1, frame.bottom() - kHeight + 1);
  }
  show();
  raise();
}

bool Tf_plwait2::event(QEvent* e) {
  // A click elsewhere sends the window away rather than leaving it floating over other programs.
  if (e->type() == QEvent::WindowDeactivate) hide();
  // Every event, the deactivation included, still goes on to QWidget.
  return QWidget::event(e);
}

}  // namespace quarvel
