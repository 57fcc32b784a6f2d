// The compression engines of chunked images, one 32768-byte chunk at a time: 0 raw deflate
// (an all-zero chunk as a fixed 46-byte stream), 1 the run-length code, 2 raw deflate, 3 LZ4
// blocks. The codec keeps its compressor states and buffers for the life of its stream, so a
// chunk costs no allocation.
#pragma once

#include <cstdint>
#include <memory>

namespace quarvel {

inline constexpr int32_t kChunkSize = 32768;
inline constexpr uint8_t kMaxCompressionEngine = 3;

// Raw deflate of 32768 zero bytes, the form engine 0 stores an all-zero chunk in.
extern const uint8_t kZeroChunkDeflate[46];

class TChunkCodec {
 public:
  // Raw-deflate compressors and decompressors need a state each; those are set up on first use.
  // An engine above 3 throws ENotifyException "Unknown compression engine: n".
  explicit TChunkCodec(uint8_t Engine);
  ~TChunkCodec();
  TChunkCodec(const TChunkCodec&) = delete;
  TChunkCodec& operator=(const TChunkCodec&) = delete;

  uint8_t Engine() const { return fEngine; }

  // Compresses one chunk; the bytes stay valid until the next call. A result of kChunkSize
  // bytes or more means the chunk does not compress and is to be stored as it is.
  int32_t Compress(const uint8_t* Chunk, const uint8_t*& Out);

  // Decodes Length stored bytes into Chunk (kChunkSize bytes). The decoded length (the caller
  // checks it is a whole chunk), or -1 when the data is malformed or decodes to more than a
  // chunk.
  int32_t Decompress(const uint8_t* In, int32_t Length, uint8_t* Chunk);

 private:
  struct TZStreams;
  uint8_t fEngine;
  std::unique_ptr<TZStreams> fZ;
  std::unique_ptr<uint8_t[]> fOut;
};

}  // namespace quarvel
