#include "image/chunk_codec.h"

#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/run_length_code.h"

namespace quarvel {

const uint8_t kZeroChunkDeflate[46] = {
    0xed, 0xc0, 0x81, 0x00, 0x00, 0x00, 0x00, 0x80, 0xa0, 0xfd, 0xa9, 0x17, 0xa9, 0,   0, 0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0, 0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x80, 0x06};

namespace {

// Room for any engine's output of one chunk, the run-length encoder's work space included.
constexpr int32_t kOutCapacity = 65536;
// Raw deflate: no zlib header or checksum.
constexpr int kRawDeflateWindowBits = -15;

bool All_Zero(const uint8_t* p, int32_t n) {
  return p[0] == 0 && std::memcmp(p, p + 1, static_cast<size_t>(n - 1)) == 0;
}

}  // namespace

struct TChunkCodec::TZStreams {
  z_stream Deflate{};
  z_stream Inflate{};
  bool DeflateReady = false;
  bool InflateReady = false;
  ~TZStreams() {
    if (DeflateReady) deflateEnd(&Deflate);
    if (InflateReady) inflateEnd(&Inflate);
  }
};

TChunkCodec::TChunkCodec(uint8_t Engine)
    : fEngine(Engine),
      fZ(std::make_unique<TZStreams>()),
      fOut(std::make_unique_for_overwrite<uint8_t[]>(kOutCapacity)) {
  static_assert(kOutCapacity >= 4 + kChunkSize + kChunkSize / 2 + 10);
  if (Engine > kMaxCompressionEngine)
    throw ENotifyException("Unknown compression engine: " + std::to_string(Engine));
}

TChunkCodec::~TChunkCodec() = default;

int32_t TChunkCodec::Compress(const uint8_t* Chunk, const uint8_t*& Out) {
  Out = fOut.get();
  switch (fEngine) {
    case 1:
      return Run_Length_Encode(Chunk, kChunkSize, fOut.get());
    case 3:
      return LZ4_compress_default(reinterpret_cast<const char*>(Chunk),
                                  reinterpret_cast<char*>(fOut.get()), kChunkSize, kOutCapacity);
    default:
      break;
  }
  if (fEngine == 0 && All_Zero(Chunk, kChunkSize)) {
    Out = kZeroChunkDeflate;
    return sizeof kZeroChunkDeflate;
  }
  z_stream& z = fZ->Deflate;
  if (!fZ->DeflateReady) {
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw EOutOfMemory("Out of memory");
    fZ->DeflateReady = true;
  } else {
    deflateReset(&z);
  }
  z.next_in = const_cast<Bytef*>(Chunk);
  z.avail_in = kChunkSize;
  z.next_out = fOut.get();
  z.avail_out = kOutCapacity;
  // Deflate always fits this room; if it ever did not, the chunk is stored as it is, which
  // is what deflate's stored blocks would come to anyway.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return kChunkSize;
  return static_cast<int32_t>(z.total_out);
}

int32_t TChunkCodec::Decompress(const uint8_t* In, int32_t Length, uint8_t* Chunk) {
  switch (fEngine) {
    case 1:
      return Run_Length_Decode(In, Length, Chunk, kChunkSize);
    case 3: {
      const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(In),
                                        reinterpret_cast<char*>(Chunk), Length, kChunkSize);
      return n < 0 ? -1 : n;
    }
    default:
      break;
  }
  z_stream& z = fZ->Inflate;
  if (!fZ->InflateReady) {
    if (inflateInit2(&z, kRawDeflateWindowBits) != Z_OK) throw EOutOfMemory("Out of memory");
    fZ->InflateReady = true;
  } else {
    inflateReset(&z);
  }
  z.next_in = const_cast<Bytef*>(In);
  z.avail_in = static_cast<uInt>(Length);
  z.next_out = Chunk;
  z.avail_out = kChunkSize;
  // The stream must end inside the chunk: output beyond it, an unfinished stream and broken
  // data are all malformed.
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) return -1;
  return static_cast<int32_t>(z.total_out);
}

}  // namespace quarvel
