/*
 * Converts the 512-byte root sector of a chunked image to and from TSqueezedRoot, with each field
 * at a fixed offset in little-endian order. Decode accepts either signature, while Encode always
 * writes the V2.0 one.
 */
#include "image/squeezed_root.h"

#include <cstring>

#include "foundation/little_endian.h"

namespace quarvel {

namespace {

constexpr char kSignature[] = "VLD COMPRESSED IMAGE V2.0\x1A";
constexpr char kSignatureV1[] = "VLD COMPRESSED IMAGE V1.0\x1A";
// Byte 0 holds the signature length and bytes 1 to 26 hold the signature, so the fields start at
// offset 27.
constexpr uint8_t kSignatureLength = 26;
static_assert(sizeof kSignature - 1 == kSignatureLength);

// Layout: size in bytes 27-34, chunk count 35-38, changed flag 39, engine 40, sparse count 41-44,
// compressed count 45-48 and top sector 504-511; bytes 49-503 stay zero as Encode writes them.
constexpr int kSizeAt = 27;
constexpr int kChunkCountAt = 35;
constexpr int kChangedAt = 39;
constexpr int kEngineAt = 40;
constexpr int kSparseAt = 41;
constexpr int kCompressedAt = 45;
constexpr int kTopSectorAt = 504;

}  // namespace

bool TSqueezedRoot::Decode(const uint8_t* Sector) {
  if (Sector[0] != kSignatureLength) return false;
  if (std::memcmp(Sector + 1, kSignature, kSignatureLength) != 0 &&
      std::memcmp(Sector + 1, kSignatureV1, kSignatureLength) != 0)
    return false;
  Size = static_cast<int64_t>(Le64(Sector + kSizeAt));
  ChunkCount = static_cast<int32_t>(Le32(Sector + kChunkCountAt));
  Changed = false;
  CompressionEngine = Sector[kEngineAt];
  SparseChunks = static_cast<int32_t>(Le32(Sector + kSparseAt));
  CompressedChunks = static_cast<int32_t>(Le32(Sector + kCompressedAt));
  TopSector = static_cast<int64_t>(Le64(Sector + kTopSectorAt));
  return true;
}

void TSqueezedRoot::Encode(uint8_t* Sector) const {
  // The whole sector is cleared first so that the unused bytes go out as zero.
  std::memset(Sector, 0, kSize);
  Sector[0] = kSignatureLength;
  std::memcpy(Sector + 1, kSignature, kSignatureLength);
  Put_Le64(Sector + kSizeAt, static_cast<uint64_t>(Size));
  Put_Le32(Sector + kChunkCountAt, static_cast<uint32_t>(ChunkCount));
  // The root is written because it changed; the flag goes out set, as in every file of the
  // format.
  Sector[kChangedAt] = 1;
  Sector[kEngineAt] = CompressionEngine;
  Put_Le32(Sector + kSparseAt, static_cast<uint32_t>(SparseChunks));
  Put_Le32(Sector + kCompressedAt, static_cast<uint32_t>(CompressedChunks));
  Put_Le64(Sector + kTopSectorAt, static_cast<uint64_t>(TopSector));
}

}  // namespace quarvel
