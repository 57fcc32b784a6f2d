/*
 * Paints the box from state that the map handler sets: the background, the borrowed raster at the
 * top left, the stored texts and then the overlay callback. Show_Raster, Add_Text and Clear only
 * store their input and call update(), so the drawing happens in Qt's next paint event. Mouse
 * events become signals that carry the pointer position. Only left-button presses and releases are
 * emitted; other buttons get QWidget's own handling.
 */
#include "ui/map_paint_box.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "engine/raster24.h"

namespace quarvel {

TMapPaintBox::TMapPaintBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaintBox1"));
  // Tracking lets moves without a held button reach mouseMoveEvent.
  setMouseTracking(true);
  // paintEvent fills every pixel, so Qt does not need to clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(1, 1);
}

QColor TMapPaintBox::Box_Color() const {
  return palette().color(QPalette::Button);
}

void TMapPaintBox::Show_Raster(const TRaster24* Raster) {
  fRaster = Raster;
  // This counts hand-overs, not paint events: several calls before one repaint still add one each.
  ++fRasterShows;
  // A new raster drops the texts of the previous paint.
  fTexts.clear();
  update();
}

void TMapPaintBox::Add_Text(int X, int Y, const QString& Text, QColor Color, int Size) {
  // A text written again at its place replaces itself: repaints without a drive repeat it.
  std::erase_if(fTexts, [&](const TText& t) { return t.X == X && t.Y == Y; });
  fTexts.push_back({X, Y, Text, Color, Size});
  update();
}

void TMapPaintBox::Clear() {
  fRaster = nullptr;
  fTexts.clear();
  update();
}

QStringList TMapPaintBox::Shown_Texts() const {
  QStringList texts;
  for (const TText& t : fTexts) texts << t.Text;
  return texts;
}

void TMapPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Box_Color());
  // A null or zero-sized raster leaves only the background.
  if (fRaster && fRaster->Width() > 0 && fRaster->Height() > 0) {
    // The raster's rows are blue-green-red triples padded to four bytes: Qt takes them as they
    // stand, without a copy.
    const QImage image(fRaster->Bits(), fRaster->Width(), fRaster->Height(),
                       static_cast<qsizetype>(fRaster->Bytes_Per_Row()), QImage::Format_BGR888);
    p.drawImage(0, 0, image);
  }
  for (const TText& t : fTexts) {
    QFont font = p.font();
    font.setPointSize(t.Size);
    p.setFont(font);
    p.setPen(t.Color);
    // Y is the top of the text. Adding the ascent turns it into the baseline that drawText takes.
    p.drawText(QPoint(t.X, t.Y + QFontMetrics(font).ascent()), t.Text);
  }
  // This comes last, so the overlay lies above both the picture and the texts.
  if (OnOverlay) OnOverlay(p);
}

void TMapPaintBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Mouse_Moved(at.x(), at.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void TMapPaintBox::mousePressEvent(QMouseEvent* event) {
  // Only the left button drives the map's press and release signals.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  emit Mouse_Down(at.x(), at.y());
}

void TMapPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint at = event->position().toPoint();
  emit Mouse_Up(at.x(), at.y());
}

void TMapPaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Emitted after QWidget has handled the new size.
  emit Resized();
}

}  // namespace quarvel
