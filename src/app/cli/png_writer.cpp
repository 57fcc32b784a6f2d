#include "app/cli/png_writer.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include "foundation/exceptions.h"

namespace quarvel::cli {

bool Write_Png(const TRaster24& Raster, const std::string& FileName,
               const TProtectedFiles& Protected, std::string& Error) {
  if (Raster.Width() <= 0 || Raster.Height() <= 0) {
    Error = "the map is empty";
    return false;
  }
  // The raster's rows are blue-green-red triples, Qt's BGR888 layout; the image only borrows
  // the bytes for the time of the write.
  const QImage image(Raster.Bits(), Raster.Width(), Raster.Height(),
                     static_cast<qsizetype>(Raster.Bytes_Per_Row()), QImage::Format_BGR888);
  // Qt writes to the descriptor the guard opened, never to a name of its own choosing.
  TOutputFile output(FileName, Protected);
  QFile file;
  if (!file.open(output.Handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    Error = file.errorString().toStdString();
    return false;
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    Error = writer.errorString().toStdString();
    return false;
  }
  // Whatever Qt still buffers goes out now, and a failure there counts too.
  if (!file.flush()) {
    Error = file.errorString().toStdString();
    return false;
  }
  file.close();
  try {
    output.Close();
  } catch (const EWriteError& e) {
    Error = e.what();
    return false;
  }
  return true;
}

}  // namespace quarvel::cli
