#include "foundation/random.h"

namespace quarvel {

namespace {
uint32_t state = 0;
}

void Set_Random_Seed(uint32_t seed) {
  state = seed;
}

uint32_t Random_Seed() {
  return state;
}

uint64_t Random_Below(uint64_t n) {
  state = state * 134775813u + 1u;
  // s < 2^32, so the product fits 96 bits and the result stays below n.
  return static_cast<uint64_t>((static_cast<unsigned __int128>(state) * n) >> 32);
}

int64_t Random_Between(int64_t a, int64_t b) {
  if (b < a) return a;
  // b - a + 1 wraps to 0 only for the whole 64-bit range; the largest bound stands in for it.
  const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a) + 1;
  const uint64_t offset = Random_Below(span == 0 ? UINT64_MAX : span);
  return static_cast<int64_t>(static_cast<uint64_t>(a) + offset);
}

}  // namespace quarvel
