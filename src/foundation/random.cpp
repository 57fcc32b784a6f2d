/*
 * Routes seeding, seed reads and draws to one file-local TLcgRandom, so all callers share and
 * advance a single sequence.
 */
#include "foundation/random.h"

#include "foundation/lcg_random.h"

namespace quarvel {

namespace {
TLcgRandom generator;
}

void Set_Random_Seed(uint32_t seed) {
  generator.Set_Seed(seed);
}

uint32_t Random_Seed() {
  return generator.Seed();
}

uint64_t Random_Below(uint64_t n) {
  return generator.Below(n);
}

int64_t Random_Between(int64_t a, int64_t b) {
  return generator.Between(a, b);
}

}  // namespace quarvel
