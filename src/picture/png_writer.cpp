#include "picture/png_writer.h"

#include <QFile>
#include <QImageWriter>
#include <QString>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/full_path.h"
#include "foundation/staged_output_file.h"

namespace quarvel {

namespace {

[[noreturn]] void Fail(const std::string& FileName, const QString& Reason) {
  throw EWriteError(
      Format("Cannot write file \"%s\". %s", {Full_Path(FileName), Reason.toStdString()}));
}

}  // namespace

QImage Raster_Image(const TRaster24& Raster) {
  if (Raster.Width() <= 0 || Raster.Height() <= 0) return QImage();
  return QImage(Raster.Bits(), Raster.Width(), Raster.Height(),
                static_cast<qsizetype>(Raster.Bytes_Per_Row()), QImage::Format_BGR888);
}

void Write_Png(const QImage& Image, const std::string& FileName, const TProtectedFiles& Protected) {
  // Refused names are refused before anything is encoded, also for an empty picture.
  TStagedOutputFile output(FileName, Protected);
  if (Image.isNull()) Fail(FileName, QStringLiteral("The picture is empty."));
  // Qt writes to the descriptor of the staged file, never to a name of its own choosing.
  QFile file;
  if (!file.open(output.Handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
    Fail(FileName, file.errorString());
  QImageWriter writer(&file, "png");
  // A failing disk shows in the file's error, which carries the system's reason.
  if (!writer.write(Image))
    Fail(FileName,
         file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString());
  // Whatever Qt still buffers goes out now, and a failure there counts too.
  if (!file.flush()) Fail(FileName, file.errorString());
  file.close();
  output.Commit();
}

}  // namespace quarvel
