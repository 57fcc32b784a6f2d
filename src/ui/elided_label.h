// A label that cuts a text too long for it with an ellipsis instead of growing the layout.
#pragma once

#include <QLabel>

namespace quarvel {

class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(const QString& Text, QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quarvel
