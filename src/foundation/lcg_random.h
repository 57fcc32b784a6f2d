// One linear congruential generator: s := s × 134775813 + 1 (mod 2^32), and a value below n is
// (s × n) div 2^32 with the new s. The program-wide generator (random.h) is one of these; a
// command that must not disturb that sequence, or be disturbed by it, owns another.
#pragma once

#include <cstdint>

namespace quarvel {

class TLcgRandom {
 public:
  explicit TLcgRandom(uint32_t Seed = 0) : fState(Seed) {}

  void Set_Seed(uint32_t Seed) { fState = Seed; }
  // The current state: the seed before the first draw.
  uint32_t Seed() const { return fState; }

  // Advances the generator; a value in [0, n), 0 for n = 0.
  uint64_t Below(uint64_t n);
  // Advances the generator; a value in [a, b]. For b < a the result is a and nothing is drawn.
  int64_t Between(int64_t a, int64_t b);

  // A seed that differs from run to run, for a generator seeded at start-up.
  static uint32_t Start_Up_Seed();

 private:
  uint32_t fState;
};

}  // namespace quarvel
