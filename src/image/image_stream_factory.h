// Which stream reads an image file, chosen by its extension. Compressed formats plug in here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/stream64.h"

namespace quarvel {

// Opens FileName with Mode and, for formats that span fragment files, SegmentSize.
std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize);

}  // namespace quarvel
