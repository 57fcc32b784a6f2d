// Reads and writes of little-endian on-disk fields in byte buffers, independent of the host's
// order and alignment.
#pragma once

#include <cstdint>

namespace quarvel {

inline uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

inline void Put_Le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put_Le32(uint8_t* p, uint32_t v) {
  Put_Le16(p, static_cast<uint16_t>(v));
  Put_Le16(p + 2, static_cast<uint16_t>(v >> 16));
}

inline void Put_Le64(uint8_t* p, uint64_t v) {
  Put_Le32(p, static_cast<uint32_t>(v));
  Put_Le32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace quarvel
