// A label that cuts a text too long for it with an ellipsis instead of growing the layout; the
// whole text shows as the label's tooltip while it is cut.
#pragma once

#include <QLabel>

namespace quarvel {

class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(const QString& Text, QWidget* parent = nullptr);

  // A text of the length the label usually shows: where there is room, the label asks for its
  // width (the label's own text is then cut only when it is longer).
  void Set_Typical_Text(const QString& Text);
  // The label's text when its width cuts it, else empty: what the tooltip shows.
  QString Cut_Text_Tip() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString fTypicalText;
};

}  // namespace quarvel
