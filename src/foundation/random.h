// The program-wide pseudo-random generator, shared by the virtual images' filler bytes: its
// sequence is part of what the program produces (filler bytes are reproducible from a seed),
// so it is the linear congruential generator of lcg_random.h and no other.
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
