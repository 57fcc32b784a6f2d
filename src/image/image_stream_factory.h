// Which stream reads or writes an image file, chosen by its extension in any letter case:
// .IMC a chunked compressed image, .IMZ an LZ4 segment image, anything else a raw image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/stream64.h"

namespace quarvel {

enum class TImageFormat { Raw, Squeezed, LZ4 };

TImageFormat Image_Format_Of(const std::string& FileName);

// Opens FileName with Mode and, for formats that span fragment files, SegmentSize.
std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize);

// Creates FileName as a new, empty image of the format its extension names: SegmentSize is the
// fragment size of raw and chunked images and the segment size of LZ4 segment images, Engine
// the compression engine of a chunked image, ExpectedSize the bytes about to be written.
std::unique_ptr<TStream64> Create_Image_Stream(const std::string& FileName, int64_t SegmentSize,
                                               int64_t ExpectedSize, uint8_t Engine);

// Writes out everything a stream written through Create_Image_Stream still holds in memory
// (an LZ4 segment image keeps its last segment until then), so a failure is reported here and
// not lost in a destructor.
void Finish_Image_Stream(TStream64& Stream);

}  // namespace quarvel
