#include "engine/sector_statistics.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/sector_classifier.h"
#include "fft/fft.h"
#include "foundation/exceptions.h"

namespace quarvel {

namespace {

constexpr const char* kCaptions[kViewCount] = {"Entropy", "Entropy diff", "Data type", "Mean value",
                                               "Dominant frequency"};
constexpr const char* kNames[kViewCount] = {"Entropy", "Entropy diff", "Data type", "Mean",
                                            "Dom freq"};

// p * log2(p) for p = c / 512, c = 0..512: the terms of a whole sector's entropy, computed
// exactly as the direct formula computes them (0 for c = 0, which adds nothing to the sum).
struct SectorEntropyTerms {
  double term[kSectorSize + 1];
  SectorEntropyTerms() {
    term[0] = 0.0;
    for (int c = 1; c <= kSectorSize; ++c) {
      const double p = static_cast<double>(c) / kSectorSize;
      term[c] = p * std::log2(p);
    }
  }
};
const SectorEntropyTerms entropy_terms;

// Four interleaved sub-histograms: a run of equal bytes then updates four counters in turn
// instead of stalling on one.
void Histogram(const uint8_t* buffer, int length, uint32_t counts[256]) {
  uint16_t sub[4][256] = {};
  int i = 0;
  if (length <= 4 * 0xFFFF) {
    for (; i + 4 <= length; i += 4) {
      ++sub[0][buffer[i]];
      ++sub[1][buffer[i + 1]];
      ++sub[2][buffer[i + 2]];
      ++sub[3][buffer[i + 3]];
    }
  }
  for (int v = 0; v < 256; ++v) counts[v] = uint32_t{sub[0][v]} + sub[1][v] + sub[2][v] + sub[3][v];
  for (; i < length; ++i) ++counts[buffer[i]];
}

}  // namespace

const char* View_Caption(int view) {
  return view >= 0 && view < kViewCount ? kCaptions[view] : "";
}

const char* View_Name(int view) {
  return view >= 0 && view < kViewCount ? kNames[view] : "";
}

double Data_Type_Value(int sector_class) {
  if (sector_class < 0 || sector_class >= static_cast<int>(Data_Type_Values.size()))
    throw ERangeError("Range check error");
  return Data_Type_Values[static_cast<size_t>(sector_class)];
}

double Entropy_Of_Buffer(const uint8_t* buffer, int length) {
  if (length <= 0) return 0.0;
  uint32_t counts[256];
  Histogram(buffer, length, counts);
  double s = 0.0;
  if (length == kSectorSize) {
    // The terms are added in ascending byte order, as the formula defines: a different order
    // could round differently and, rarely, change a cell.
    for (int v = 0; v < 256; ++v) s += entropy_terms.term[counts[v]];
  } else {
    for (int v = 0; v < 256; ++v) {
      if (counts[v] == 0) continue;
      const double p = static_cast<double>(counts[v]) / length;
      s += p * std::log2(p);
    }
  }
  return -s / 8;
}

double Mean_Of_Buffer(const uint8_t* buffer, int length) {
  uint32_t sum = 0;
  for (int i = 0; i < length; ++i) sum += buffer[i];
  return sum / 512.0 / 255.0;
}

double Peak_Frequency_Of_Buffer(const uint8_t* buffer, int length) {
  if (length <= 0) return 0.0;
  // A sector needs no heap: its samples and spectrum fit on the stack.
  float sector_values[kSectorSize];
  TFFTComplex sector_spectrum[kSectorSize];
  std::vector<float> other_values;
  std::vector<TFFTComplex> other_spectrum;
  float* values = sector_values;
  TFFTComplex* spectrum = sector_spectrum;
  if (length > kSectorSize) {
    other_values.resize(static_cast<size_t>(length));
    other_spectrum.resize(static_cast<size_t>(length));
    values = other_values.data();
    spectrum = other_spectrum.data();
  }
  // A single-precision division gives exactly the float nearest b / 255, for every byte, and
  // vectorises where a table lookup cannot.
  for (int i = 0; i < length; ++i) values[i] = static_cast<float>(buffer[i]) / 255.0f;
  Real_FFT(std::span<const float>(values, static_cast<size_t>(length)),
           std::span<TFFTComplex>(spectrum, static_cast<size_t>(length)));

  // The first bin of strictly greatest magnitude sqrt(re² + im²). The square root is monotone,
  // so the greatest magnitude is the root of the greatest square, and only bins whose square
  // lies next to that one need their root taken to find the first that reaches it.
  const int last = length / 2;
  double sector_squares[kSectorSize / 2 + 1];
  std::vector<double> other_squares;
  double* squares = sector_squares;
  if (last > kSectorSize / 2) {
    other_squares.resize(static_cast<size_t>(last) + 1);
    squares = other_squares.data();
  }
  for (int k = 1; k <= last; ++k) {
    const double re = spectrum[k].real;
    const double im = spectrum[k].imag;
    squares[k] = re * re + im * im;
  }
  double lane_best[4] = {0.0, 0.0, 0.0, 0.0};
  int k = 1;
  for (; k + 3 <= last; k += 4)
    for (int lane = 0; lane < 4; ++lane)
      lane_best[lane] = squares[k + lane] > lane_best[lane] ? squares[k + lane] : lane_best[lane];
  for (; k <= last; ++k) lane_best[0] = squares[k] > lane_best[0] ? squares[k] : lane_best[0];
  const double best_square =
      std::max(std::max(lane_best[0], lane_best[1]), std::max(lane_best[2], lane_best[3]));
  int best_index = 0;
  if (best_square > 0.0) {
    const double best_magnitude = std::sqrt(best_square);
    const double near_best = best_square * (1.0 - 1e-9);
    for (k = 1; k <= last; ++k) {
      if (squares[k] >= near_best && std::sqrt(squares[k]) == best_magnitude) {
        best_index = k;
        break;
      }
    }
  }
  const double result = best_index / 256.0;
  Assert(result >= 0.0 && result <= 1.0, "Assertion failed", "dmsubs", 264);
  return result;
}

uint8_t Cell_Of_Value(double x) {
  // The rule is defined on the extended-precision product. The double product is within 2^-45
  // of the exact one, so wherever it is not next to an integer both have the same floor and the
  // slow extended arithmetic can be skipped; it runs once per cell of a whole drive.
  if (x == 0.0) return 1;
  if (x > 0.0 && x <= 1.0) {
    const double d = x * 254.0;
    const double f = std::floor(d);
    if (d - f > 1e-9 && f + 1.0 - d > 1e-9) return static_cast<uint8_t>(static_cast<int>(f) + 1);
  }
  const long double scaled = std::floor(static_cast<long double>(x) * 254.0L);
  if (!(scaled >= std::numeric_limits<int32_t>::min() &&
        scaled < std::numeric_limits<int32_t>::max()))
    throw EIntOverflow("Integer overflow");
  const int32_t cell = static_cast<int32_t>(scaled) + 1;
  if (cell < 0 || cell > 255) throw ERangeError("Range check error");
  return static_cast<uint8_t>(cell);
}

uint8_t Entropy_Diff_Cell(double entropy, double next_entropy) {
  return Cell_Of_Value(std::fabs(entropy - next_entropy));
}

uint8_t View_Value_Of_Buffer(int view, const uint8_t* sector) {
  switch (view) {
    case vwEntropy:
      return Cell_Of_Value(Entropy_Of_Buffer(sector, kSectorSize));
    case vwDataType:
      return Cell_Of_Value(Data_Type_Value(Classify_Sector(sector)));
    case vwMean:
      return Cell_Of_Value(Mean_Of_Buffer(sector, kSectorSize));
    case vwDominantFrequency:
      return Cell_Of_Value(Peak_Frequency_Of_Buffer(sector, kSectorSize));
    default:
      return 0;
  }
}

}  // namespace quarvel
