// The vectorised inner loops of the per-sector statistics: the histogram and entropy sum of a
// whole sector, the conversion of bytes to transform samples, and the search for the strongest
// spectrum bin. Each gives exactly the doubles and floats of the plain formula it replaces; the
// statistics in sector_statistics.h are defined by those formulas. None of them allocates.
#pragma once

#include <cstdint>

#include "fft/fft.h"

namespace quarvel {

// Whether the 512 bytes at Sector all hold one value (a zero sector, above all).
bool Is_Uniform_Sector(const uint8_t* Sector);

// -S / 8 with S the sum, in ascending byte order, of term[c] over the byte values whose count c
// in the 512 bytes at Sector is not 0. term holds 513 entries (counts 0..512).
double Sector_Entropy_Sum(const uint8_t* Sector, const double* term);

// The same -S / 8 with the terms added in another order, which the kernel chooses: without the
// serial chain of additions, and so not always the same double. The terms are all <= 0 and
// each passes through at most 255 additions, so either sum lies within 255 * 2^-53 * |S| of the
// real sum of the terms (|S| <= 8), and the two results differ by less than 6e-14.
double Sector_Entropy_Estimate(const uint8_t* Sector, const double* term);

// Samples[i] = Bytes[i] / 255 in single precision (the float nearest the quotient) for i <
// Length.
void Bytes_To_Samples(const uint8_t* Bytes, int Length, float* Samples);

// The first k in 1..Last whose magnitude sqrt(re² + im²), taken in double precision from the
// single-precision bin, is strictly greater than that of every bin before it; 0 when every one
// of those bins is 0.
int Strongest_Bin(const TFFTComplex* Spectrum, int Last);

// Restricts the conversion, the bin search and the entropy estimate to their baseline code even
// where the processor offers a wider one, so that tests can cover both on one machine; false
// restores the choice.
void Use_Baseline_Sector_Kernels(bool baseline);

}  // namespace quarvel
