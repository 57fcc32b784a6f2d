#include "app/cli/png_writer.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

namespace quarvel::cli {

bool Write_Png(const TRaster24& Raster, const std::string& FileName, std::string& Error) {
  if (Raster.Width() <= 0 || Raster.Height() <= 0) {
    Error = "the map is empty";
    return false;
  }
  // The raster's rows are blue-green-red triples, Qt's BGR888 layout; the image only borrows
  // the bytes for the time of the write.
  const QImage image(Raster.Bits(), Raster.Width(), Raster.Height(),
                     static_cast<qsizetype>(Raster.Bytes_Per_Row()), QImage::Format_BGR888);
  QImageWriter writer(QString::fromStdString(FileName), "png");
  if (writer.write(image)) return true;
  Error = writer.errorString().toStdString();
  return false;
}

}  // namespace quarvel::cli
