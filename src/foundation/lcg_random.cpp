#include "foundation/lcg_random.h"

#include <chrono>
#include <random>

namespace quarvel {

uint64_t TLcgRandom::Below(uint64_t n) {
  fState = fState * 134775813u + 1u;
  // s < 2^32, so the product fits 96 bits and the result stays below n.
  return static_cast<uint64_t>((static_cast<unsigned __int128>(fState) * n) >> 32);
}

int64_t TLcgRandom::Between(int64_t a, int64_t b) {
  if (b < a) return a;
  // b - a + 1 wraps to 0 only for the whole 64-bit range; the largest bound stands in for it.
  const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1;
  const uint64_t offset = Below(span == 0 ? UINT64_MAX : span);
  return static_cast<int64_t>(static_cast<uint64_t>(a) + offset);
}

uint32_t TLcgRandom::Start_Up_Seed() {
  // The clock alone repeats for two programs started in the same tick; the device's entropy
  // alone may be a fixed sequence where the platform has none.
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
  std::random_device device;
  return static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(ticks >> 32) ^ device();
}

}  // namespace quarvel
