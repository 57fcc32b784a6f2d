// The program-wide pseudo-random generator. Its sequence is part of what the program produces
// (filler bytes of virtual images are reproducible from a seed), so it is this linear
// congruential generator and no other: s := s × 134775813 + 1 (mod 2^32), and a value below n
// is (s × n) div 2^32 with the new s.
#pragma once

#include <cstdint>

namespace quarvel {

void Set_Random_Seed(uint32_t seed);
uint32_t Random_Seed();

// Advances the generator; a value in [0, n), 0 for n = 0.
uint64_t Random_Below(uint64_t n);
// Advances the generator; a value in [a, b]. For b < a the result is a and nothing is drawn.
int64_t Random_Between(int64_t a, int64_t b);

}  // namespace quarvel
