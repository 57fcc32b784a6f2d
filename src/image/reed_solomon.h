// Arithmetic of the two-parity (P+Q) RAID layout: the field GF(2^8) with the reduction
// polynomial 0x11D and generator 2, the Q syndrome over data values, and the recovery of one
// or two missing values of a P+Q set.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quarvel {

// Markers in a value list passed to Evaluate_Reed_Salomon.
inline constexpr int kRsMissing = -1;  // missing, not wanted
inline constexpr int kRsWanted = -2;   // missing, the one wanted

struct TGaloisTables {
  std::array<uint8_t, 256> AntiLog;  // AntiLog[i] = 2^i; AntiLog[255] = 1
  std::array<uint8_t, 256> Log;      // Log[2^i] = i; Log[0] unused
};

// Built once, before first use; read-only afterwards.
const TGaloisTables& Galois_Tables();

uint8_t GF_Mul(uint8_t a, uint8_t b);
// a / b; b must not be 0.
uint8_t GF_Div(uint8_t a, uint8_t b);
// 2^i.
uint8_t GF_Pow2(int i);

// Q = XOR of 2^i * D[i] over the data values; a value outside 0..255 raises
// "ERROR in Build_RS([...]), invalid value".
uint8_t Build_RS(const std::vector<int>& values);

// values: D0 .. D(N-3), P, Q, each a byte or a marker. Returns the wanted missing value (the
// kRsWanted position, else the first missing one). Raises ENotifyException for fewer than
// four values, no marker or more than two markers.
uint8_t Evaluate_Reed_Salomon(std::vector<int> values);

// The recovery as a linear combination: the wanted value = XOR over positions i of
// Coefficients[i] * values[i] (0 at the missing positions). Computed once per expression so that
// whole sectors are rebuilt with table lookups; raises as Evaluate_Reed_Salomon.
std::vector<uint8_t> Reed_Salomon_Coefficients(const std::vector<int>& markers);

// Dst[i] ^= c * Src[i] for Len bytes, through one 256-byte row of the product table.
void GF_Mul_Xor(uint8_t* Dst, const uint8_t* Src, int Len, uint8_t c);

}  // namespace quarvel
