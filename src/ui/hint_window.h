// Tf_hint: the small pale-yellow window that follows the mouse while the left button is held
// over the map and shows how many sectors lie between the press and the pointer.
#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace quarvel {

class Tf_hint : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kColor = 0xFFFF80;  // RGB(255, 255, 128)

  explicit Tf_hint(QWidget* parent = nullptr);

  void SetText(const std::string& Txt);
  QString Text() const;

 private:
  QLabel* fLabel = nullptr;
};

}  // namespace quarvel
