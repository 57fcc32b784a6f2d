#include "image/image_stream_factory.h"

#include "foundation/text_parse.h"
#include "image/big_file_stream.h"
#include "image/lz4_stream.h"
#include "image/segment_files.h"
#include "image/squeezed_stream.h"

namespace quarvel {

namespace {

// The engine a chunked image is created with when the caller names none.
constexpr uint8_t kDefaultEngine = 3;

std::unique_ptr<TStream64> Make_Stream(const std::string& FileName, uint16_t Mode,
                                       int64_t SegmentSize, int64_t ExpectedSize, uint8_t Engine) {
  switch (Image_Format_Of(FileName)) {
    case TImageFormat::Squeezed:
      return std::make_unique<TSqueezedStream>(FileName, Mode, SegmentSize, ExpectedSize, Engine);
    case TImageFormat::LZ4:
      return std::make_unique<TLZ4Stream>(FileName, Mode, SegmentSize, ExpectedSize);
    case TImageFormat::Raw:
      break;
  }
  return std::make_unique<TBigFileStream>(FileName, Mode, SegmentSize, ExpectedSize);
}

}  // namespace

TImageFormat Image_Format_Of(const std::string& FileName) {
  const std::string ext = Upper_Case(Extract_File_Ext(FileName));
  if (ext == ".IMC") return TImageFormat::Squeezed;
  if (ext == ".IMZ") return TImageFormat::LZ4;
  return TImageFormat::Raw;
}

std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize) {
  return Make_Stream(FileName, Mode, SegmentSize, 0, kDefaultEngine);
}

std::unique_ptr<TStream64> Create_Image_Stream(const std::string& FileName, int64_t SegmentSize,
                                               int64_t ExpectedSize, uint8_t Engine) {
  return Make_Stream(FileName, fmCreate, SegmentSize, ExpectedSize, Engine);
}

void Finish_Image_Stream(TStream64& Stream) {
  if (auto* lz4 = dynamic_cast<TLZ4Stream*>(&Stream)) lz4->Flush_UC();
  Stream.Flush();
}

}  // namespace quarvel
