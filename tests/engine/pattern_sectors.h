// Sector bytes made from the sector number alone, for tests that compare evaluations of the
// same drive: neighbours differ in every view and the entropy difference changes from sector
// to sector.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sector_statistics.h"

namespace quarvel::testing {

inline uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Sector bytes made from the sector number alone: runs of empty, filled, random, text-like,
// periodic and sparse sectors, so that neighbours differ in every view and the entropy
// difference changes at run boundaries.
inline void Fill_Sector(int64_t s, uint8_t* p) {
  const uint64_t h = Mix(static_cast<uint64_t>(s) / 3);
  const uint64_t own = Mix(static_cast<uint64_t>(s) + 77);
  switch (h % 7) {
    case 0:
      std::memset(p, 0, kSectorSize);
      break;
    case 1:
      std::memset(p, static_cast<int>(own & 0xFF), kSectorSize);
      break;
    case 2:
      for (int i = 0; i < kSectorSize; ++i) p[i] = static_cast<uint8_t>(Mix(own + i));
      break;
    case 3:
      for (int i = 0; i < kSectorSize; ++i) p[i] = static_cast<uint8_t>('a' + Mix(own + i) % 26);
      break;
    case 4:
      for (int i = 0; i < kSectorSize; ++i) p[i] = static_cast<uint8_t>((i % (2 + own % 30)) * 17);
      break;
    case 5:
      std::memset(p, 0, kSectorSize);
      for (int i = 0; i < 20; ++i) p[Mix(own + i) % kSectorSize] = static_cast<uint8_t>(i + 1);
      break;
    default:
      for (int i = 0; i < kSectorSize; ++i)
        p[i] = static_cast<uint8_t>(Mix(own + i) % (1 + own % 200));
      break;
  }
}

// Sectors 0..Count - 1 of Fill_Sector, as the bytes of a drive in memory.
inline std::vector<uint8_t> Pattern_Bytes(int64_t Count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(Count) * kSectorSize);
  for (int64_t s = 0; s < Count; ++s) Fill_Sector(s, bytes.data() + s * kSectorSize);
  return bytes;
}

}  // namespace quarvel::testing
