// PaintBox_Legend, the legend strip under the map. The map handler draws the legend through a
// few primitives; they reach the screen only inside this box's paint event, so a call outside
// one asks for a paint event instead, which draws the whole legend anew.
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace quarvel {

class TLegendBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 14;

  explicit TLegendBox(QWidget* parent = nullptr);

  // Draws the legend; called from the paint event with Painter() set.
  std::function<void()> OnPaint;
  // The painter of the running paint event, else nullptr.
  QPainter* Painter() const { return fPainter; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPainter* fPainter = nullptr;
};

}  // namespace quarvel
