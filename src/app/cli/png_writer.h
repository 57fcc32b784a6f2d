#pragma once

#include <string>

#include "engine/raster24.h"
#include "foundation/output_file.h"

namespace quarvel::cli {

// Writes the raster as a PNG file through the output guard: EFCreateError when the name is a
// device, FIFO, folder or one of the Protected files, or cannot be created. False (with the
// reason in Error) when the picture cannot be encoded or written.
bool Write_Png(const TRaster24& Raster, const std::string& FileName,
               const TProtectedFiles& Protected, std::string& Error);

}  // namespace quarvel::cli
