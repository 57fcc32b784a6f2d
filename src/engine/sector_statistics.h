// The per-sector statistics behind the map views and the one-byte cell values they become.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/sector_entropy.h"

namespace quarvel {

inline constexpr int kSectorSize = 512;
inline constexpr int kViewCount = 5;

enum TView : int {
  vwEntropy = 0,
  vwEntropyDiff = 1,
  vwDataType = 2,
  vwMean = 3,
  vwDominantFrequency = 4,  // position of the strongest frequency of the sector's bytes
};

// Menu caption and short name of a view ("Entropy" / "Entropy", ..., "Dominant frequency" /
// "Dom freq"); "" for a number outside 0..4.
const char* View_Caption(int view);
const char* View_Name(int view);

// The view-2 fraction of each sector class 0..8.
inline constexpr std::array<double, 9> Data_Type_Values = {0.0,  0.0, 0.2,  0.3, 0.61,
                                                           0.61, 0.4, 0.76, 0.8};
// Data_Type_Values[sector_class]; ERangeError outside 0..8.
double Data_Type_Value(int sector_class);

// Normalised byte entropy, 0 (one repeated byte) .. 1 (every value equally often).
double Entropy_Of_Buffer(const uint8_t* buffer, int length);
// Sum of the bytes / 512 / 255 (the divisor stays 512 whatever the length).
double Mean_Of_Buffer(const uint8_t* buffer, int length);
// Index 1..length/2 of the strongest spectrum bin (ties to the lower index, 0 when every bin is
// zero) divided by 256.
double Peak_Frequency_Of_Buffer(const uint8_t* buffer, int length);

// floor(x * 254) + 1; ERangeError when that leaves 0..255 (never for x in [0, 1]).
uint8_t Cell_Of_Value(double x);

// The view-1 cell from the entropies of a sector and of the next one.
uint8_t Entropy_Diff_Cell(double entropy, double next_entropy);

// The cells of views 0 and 1 of whole sectors, for every path that turns entropies into cells:
// an estimate of each entropy is found without the serial sum Entropy_Of_Buffer needs, and the
// cells are those Cell_Of_Value and Entropy_Diff_Cell give for the exact entropies of the same
// sectors. Where an estimate (or a difference of two) lies too near the edge of a cell to
// decide it, the exact entropies are taken from the bytes. Entropy_Of_Buffer stays the value
// shown as a number.
inline constexpr double kEntropyEstimateError = 6e-14;
// The estimate for the 512 bytes at Sector, within kEntropyEstimateError of the exact entropy.
TSectorEntropy Estimate_Sector_Entropy(const uint8_t* Sector);
uint8_t Entropy_Cell(const TSectorEntropy& Entropy);
uint8_t Entropy_Diff_Cell(const TSectorEntropy& Entropy, const TSectorEntropy& Next);
// How many cells Entropy_Cell and the estimated Entropy_Diff_Cell have decided from the exact
// entropies so far, in every thread together.
int64_t Entropy_Cell_Rechecks();

// The cell of view 0, 2, 3 or 4 of one 512-byte sector; 0 for view 1 and any other number.
uint8_t View_Value_Of_Buffer(int view, const uint8_t* sector);

}  // namespace quarvel
