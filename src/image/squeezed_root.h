// The first 512 bytes of a chunked image: signature, image size, chunk statistics, the
// compression engine and where the top index sector lies.
#pragma once

#include <cstdint>

namespace quarvel {

struct TSqueezedRoot {
  static constexpr int32_t kSize = 512;

  int64_t Size = 0;        // uncompressed bytes of the image
  int32_t ChunkCount = 0;  // one more than the highest chunk number ever written
  bool Changed = false;    // the copy in memory differs from the file
  uint8_t CompressionEngine = 0;
  int32_t SparseChunks = 0;
  int32_t CompressedChunks = 0;
  int64_t TopSector = kSize;  // file offset of the top index sector

  // Takes the fields of a root sector; false when its signature is neither V2.0 nor V1.0. The
  // changed flag is not taken: a root just read equals its file.
  bool Decode(const uint8_t* Sector);
  // The sector of these fields, signature V2.0, the changed flag set as the format has it.
  void Encode(uint8_t* Sector) const;
};

}  // namespace quarvel
