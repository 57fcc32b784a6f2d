#include "engine/sector_statistics.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/sector_classifier.h"
#include "engine/sector_kernels.h"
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

// How near the edge of a cell (a multiple of 1/254) an estimated entropy, or a difference of two,
// may lie and still decide the cell. An entropy estimate is within kEntropyEstimateError of the
// exact one, a difference of estimates within twice that and two roundings (below 2^-53 each)
// of the exact difference; times 254, and with the rounding of that product, both stay below
// 4e-11, far inside the margin.
constexpr double kCellMargin = 1e-9;

std::atomic<int64_t> entropy_cell_rechecks{0};

// The cell Cell_Of_Value gives for every x >= 0 (an entropy or a difference of two) that lies
// as near to Estimate as the bounds above allow, or 0 when such x may fall into different cells.
// Below 1/254 the cell is 1 down to 0, so there is no edge to keep away from.
uint8_t Cell_Of_Estimate(double estimate) {
  const double scaled = estimate * 254.0;
  if (!(scaled >= 0.0 && scaled < 255.0 - kCellMargin)) return 0;
  const double below = std::floor(scaled);
  if (below > 0.0 && scaled - below <= kCellMargin) return 0;
  if (below + 1.0 - scaled <= kCellMargin) return 0;
  return static_cast<uint8_t>(static_cast<int>(below) + 1);
}

// Counts of each byte value in the bytes of a buffer of any length.
void Histogram(const uint8_t* buffer, int length, uint32_t counts[256]) {
  for (int v = 0; v < 256; ++v) counts[v] = 0;
  for (int i = 0; i < length; ++i) ++counts[buffer[i]];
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
  if (length == kSectorSize) return Sector_Entropy_Sum(buffer, entropy_terms.term);
  uint32_t counts[256];
  Histogram(buffer, length, counts);
  double s = 0.0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    const double p = static_cast<double>(counts[v]) / length;
    s += p * std::log2(p);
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
  // The transform of a constant sector is exactly 0 in every bin but bin 0 (its steps form
  // differences before any product), so the strongest bin is 0 without transforming it.
  if (length == kSectorSize && Is_Uniform_Sector(buffer)) return 0.0;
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
  Bytes_To_Samples(buffer, length, values);
  Real_FFT(std::span<const float>(values, static_cast<size_t>(length)),
           std::span<TFFTComplex>(spectrum, static_cast<size_t>(length)));
  const int best_index = Strongest_Bin(spectrum, length / 2);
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

TSectorEntropy Estimate_Sector_Entropy(const uint8_t* Sector) {
  return {Sector_Entropy_Estimate(Sector, entropy_terms.term), Sector};
}

uint8_t Entropy_Cell(const TSectorEntropy& Entropy) {
  const uint8_t cell = Cell_Of_Estimate(Entropy.Estimate);
  if (cell != 0) return cell;
  entropy_cell_rechecks.fetch_add(1, std::memory_order_relaxed);
  return Cell_Of_Value(Entropy_Of_Buffer(Entropy.Bytes, kSectorSize));
}

uint8_t Entropy_Diff_Cell(const TSectorEntropy& Entropy, const TSectorEntropy& Next) {
  const uint8_t cell = Cell_Of_Estimate(std::fabs(Entropy.Estimate - Next.Estimate));
  if (cell != 0) return cell;
  entropy_cell_rechecks.fetch_add(1, std::memory_order_relaxed);
  return Entropy_Diff_Cell(Entropy_Of_Buffer(Entropy.Bytes, kSectorSize),
                           Entropy_Of_Buffer(Next.Bytes, kSectorSize));
}

int64_t Entropy_Cell_Rechecks() {
  return entropy_cell_rechecks.load(std::memory_order_relaxed);
}

uint8_t View_Value_Of_Buffer(int view, const uint8_t* sector) {
  switch (view) {
    case vwEntropy:
      return Entropy_Cell(Estimate_Sector_Entropy(sector));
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
