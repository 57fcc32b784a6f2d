// Which stream reads or writes an image file. The program's own formats go by the extension in
// any letter case: .IMC a chunked compressed image, .IMZ an LZ4 segment image, anything else a
// raw image. The forensic and virtual-machine formats read through their libraries (E01,
// VMDK, VHD/VHDX, QCOW) go by the file's signature, with the extension as a hint; they are
// only ever read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/stream64.h"

namespace quarvel {

enum class TImageFormat { Raw, Squeezed, LZ4, Ewf, Vmdk, Vhdi, Qcow };

// The format the extension names (.E01 .S01, .VMDK, .VHD .VHDX, .QCOW .QCOW2 and the above).
TImageFormat Image_Format_Of(const std::string& FileName);

// The format of an existing file: the first library format whose signature the file carries
// (the one its extension names is tried first); otherwise the format its extension names, so
// a damaged file called .vmdk is reported by the library that reads VMDK. A name that is no
// regular file goes by its extension alone.
TImageFormat Detect_Image_Format(const std::string& FileName);

// Whether the format is one only read, through its library.
bool Is_Library_Format(TImageFormat Format);

// Opens FileName in the format Detect_Image_Format finds, with Mode (library formats are always
// opened read-only) and, for formats that span fragment files, SegmentSize.
std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize);

// Creates FileName as a new, empty image of the format its extension names (a library format
// raises EFCreateError: those are never written): SegmentSize is the
// fragment size of raw and chunked images and the segment size of LZ4 segment images, Engine
// the compression engine of a chunked image, ExpectedSize the bytes about to be written.
std::unique_ptr<TStream64> Create_Image_Stream(const std::string& FileName, int64_t SegmentSize,
                                               int64_t ExpectedSize, uint8_t Engine);

// Writes out everything a stream written through Create_Image_Stream still holds in memory
// (an LZ4 segment image keeps its last segment until then), so a failure is reported here and
// not lost in a destructor.
void Finish_Image_Stream(TStream64& Stream);

}  // namespace quarvel
