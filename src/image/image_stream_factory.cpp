#include "image/image_stream_factory.h"

#include "image/big_file_stream.h"

namespace quarvel {

std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize) {
  // Raw images of any extension. The chunked (.IMC) and LZ4 segment (.IMZ) streams choose
  // themselves here by the upper-cased extension once they exist.
  return std::make_unique<TBigFileStream>(FileName, Mode, SegmentSize, 0);
}

}  // namespace quarvel
