#pragma once

#include <string>

#include "engine/raster24.h"

namespace quarvel::cli {

// Writes the raster as a PNG file; false (with errno-free reason in Error) when it cannot.
bool Write_Png(const TRaster24& Raster, const std::string& FileName, std::string& Error);

}  // namespace quarvel::cli
