// The borderless wait window of long runs: a title, a line of text and a progress bar.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

namespace quarvel {

class Tf_plwait2 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 406;
  static constexpr int kHeight = 75;

  explicit Tf_plwait2(QWidget* parent = nullptr);

  // Sets the text (adapting the width only when the text changed), the progress (-1 hides the
  // bar) and shows the window in front, its bottom-right corner on that of anchor when given.
  // Width -1 sizes the window to the text.
  void Show_Text(const std::string& text, int progress, int width, const QWidget* anchor);

  // 1.5 times the pixel width of the title.
  int Min_Width() const;

  QLabel* Title_Label() const { return fTitle; }
  QLabel* Text_Label() const { return fText; }
  QProgressBar* Progress_Bar() const { return fProgress; }
  // Beside the bar: the reading rate and how to stop.
  QLabel* Rate_Label() const { return fRate; }
  QLabel* Stop_Label() const { return fStop; }

  // The rate the texts of a whole-drive run give: "Sector N ..." at ElapsedMs after the run's
  // first such text at sector From; MB of 512-byte sectors a second, "" while unknown.
  static std::string Rate_Text(int64_t From, int64_t N, int64_t ElapsedMs);

 protected:
  bool event(QEvent* e) override;

 private:
  int Pixel_Width(const QString& text) const;

  QLabel* fTitle = nullptr;
  QLabel* fText = nullptr;
  QProgressBar* fProgress = nullptr;
  QLabel* fRate = nullptr;
  QLabel* fStop = nullptr;
  QString fCurrentText;
  // Where the run's first "Sector N" text stood, and since when.
  int64_t fRunFrom = -1;
  QElapsedTimer fRunClock;
};

}  // namespace quarvel
