/*
 * Builds the picture of the map as it is saved. The map's raster is drawn into a taller RGB32
 * image, a caption strip is filled below it, and the caption lines are painted on the strip and
 * also stored as image text under kCaptionTextKey.
 */
#include "picture/map_picture.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QString>

#include "engine/map_export.h"
#include "engine/pb_hdl.h"
#include "picture/png_writer.h"

namespace quarvel {

std::string Caption_Date_Time(const QDateTime& Moment) {
  return QLocale::system().toString(Moment, QLocale::ShortFormat).toStdString();
}

QImage Map_Picture(const TPbHdl& Map, TColor StripColor, const QDateTime& Moment) {
  const TRaster24& raster = Map.Get_BitMap();
  // With no drive or an empty raster, a null QImage is returned before any caption is built.
  if (Map.Get_Drive() == nullptr || raster.Width() <= 0 || raster.Height() <= 0) return QImage();
  const auto lines = Map_Caption_Lines(Map, Caption_Date_Time(Moment));

  const int width = raster.Width();
  const int height = raster.Height() + kCaptionStripHeight;
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.drawImage(0, 0, Raster_Image(raster));
  const QRect strip(0, raster.Height(), width, kCaptionStripHeight);
  painter.fillRect(strip, QColor(Red_Of(StripColor), Green_Of(StripColor), Blue_Of(StripColor)));
  painter.setFont(QGuiApplication::font());
  painter.setPen(Qt::black);
  QString description;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString line = QString::fromStdString(lines[i]);
    // Each line's top is measured up from the bottom edge. With a 600-row raster and a 70-row
    // strip the image is 670 rows high, so a rise of 50 puts that line's top at row 620.
    const int top = height - kCaptionLineRise[i];
    // Tops, not baselines, are where the lines go; a line may run off the right edge.
    painter.drawText(QRect(kCaptionLeft, top, width, height - top),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    if (i > 0) description += QLatin1Char('\n');
    description += line;
  }
  painter.end();
  // The painted lines, joined by newlines, become the text the image carries.
  picture.setText(QString::fromLatin1(kCaptionTextKey), description);
  return picture;
}

}  // namespace quarvel
