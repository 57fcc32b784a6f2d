// PNG files of the program: the map handler's raster as Qt sees it, and the one way a picture
// is written — through Qt's image writer into a staged output file, so a failed write leaves
// nothing under the chosen name and nothing is ever written onto a device or the drive shown.
#pragma once

#include <QImage>
#include <string>

#include "engine/raster24.h"
#include "foundation/output_file.h"

namespace quarvel {

// The raster as a QImage that borrows its bytes: valid while the raster is neither changed nor
// freed. Blue-green-red triples are Qt's BGR888 layout, so nothing is converted.
QImage Raster_Image(const TRaster24& Raster);

// Writes Image as a PNG file. EFCreateError when the name is a device, FIFO, folder or one of
// the Protected files, or the file cannot be made; EWriteError with the system's or the
// encoder's reason when the picture cannot be written (an empty picture is refused so too).
void Write_Png(const QImage& Image, const std::string& FileName, const TProtectedFiles& Protected);

}  // namespace quarvel
