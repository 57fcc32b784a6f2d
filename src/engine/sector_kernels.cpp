#include "engine/sector_kernels.h"

#include <cmath>
#include <cstring>

// The conversion and the bin search gain most from wide vectors. Their bodies are compiled
// twice, for the baseline instruction set and for AVX2 (without FMA, which is not needed: every
// product below is exact or rounded once either way), and the faster one is picked at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define QV_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#endif

// The vectors below live inside one function each and never cross a call.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace quarvel {

namespace {

constexpr int kSectorBytes = 512;

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef float F32x8 __attribute__((vector_size(32)));

U8x16 Load16(const uint8_t* p) {
  U8x16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool Is_Zero(const U8x16& v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

}  // namespace

bool Is_Uniform_Sector(const uint8_t* Sector) {
  const U8x16 first = U8x16{} + Sector[0];
  for (int i = 0; i < kSectorBytes; i += 64) {
    const U8x16 differ = (Load16(Sector + i) ^ first) | (Load16(Sector + i + 16) ^ first) |
                         (Load16(Sector + i + 32) ^ first) | (Load16(Sector + i + 48) ^ first);
    if (!Is_Zero(differ)) return false;
  }
  return true;
}

namespace {

// Counts of the byte values of a sector in four sub-histograms, one per byte position mod 4, so
// that a run of equal bytes updates four counters in turn instead of waiting on one. Each
// counts 128 bytes, so a byte holds it.
[[gnu::always_inline]] inline void Count_Bytes(const uint8_t* sector, uint8_t sub[4][256]) {
  std::memset(sub, 0, 4 * 256);
  for (int i = 0; i < kSectorBytes; i += 4) {
    ++sub[0][sector[i]];
    ++sub[1][sector[i + 1]];
    ++sub[2][sector[i + 2]];
    ++sub[3][sector[i + 3]];
  }
}

// Whether none of the byte values v..v+15 occurs.
[[gnu::always_inline]] inline bool None_Counted(const uint8_t sub[4][256], int v) {
  return Is_Zero(Load16(&sub[0][v]) | Load16(&sub[1][v]) | Load16(&sub[2][v]) | Load16(&sub[3][v]));
}

// The counts of the byte values v..v+15 from the four sub-histograms.
[[gnu::always_inline]] inline U16x16 Counts_At(const uint8_t sub[4][256], int v) {
  return __builtin_convertvector(Load16(&sub[0][v]), U16x16) +
         __builtin_convertvector(Load16(&sub[1][v]), U16x16) +
         __builtin_convertvector(Load16(&sub[2][v]), U16x16) +
         __builtin_convertvector(Load16(&sub[3][v]), U16x16);
}

}  // namespace

double Sector_Entropy_Sum(const uint8_t* Sector, const double* term) {
  // One byte value throughout (a zero sector, above all) is common on drives and the slowest
  // case of the histogram below: every increment would wait for the one before it.
  if (Is_Uniform_Sector(Sector)) return -(0.0 + term[kSectorBytes]) / 8;
  alignas(64) uint8_t sub[4][256];
  Count_Bytes(Sector, sub);
  // The terms are added one after the other in ascending byte order, as the formula defines:
  // another order could round differently. A count of 0 adds term[0] = 0.0, which leaves the
  // sum as it is, so sixteen values that all count 0 are stepped over together.
  double s = 0.0;
  for (int v = 0; v < 256; v += 16) {
    if (None_Counted(sub, v)) continue;
    const U16x16 counts = Counts_At(sub, v);
    for (int k = 0; k < 16; ++k) s += term[counts[k]];
  }
  return -s / 8;
}

namespace {

// Independent partial sums of the estimate: the additions of one do not wait for another's.
constexpr int kPartialSums = 8;

// The estimate with the terms added into eight partial sums, term v into sum v mod 8, which are
// then added pairwise. Sixteen values that all count 0 add nothing and are stepped over.
double Entropy_Estimate_Base(const uint8_t* sector, const double* term) {
  if (Is_Uniform_Sector(sector)) return -(0.0 + term[kSectorBytes]) / 8;
  alignas(64) uint8_t sub[4][256];
  Count_Bytes(sector, sub);
  double partial[kPartialSums] = {};
  for (int v = 0; v < 256; v += 16) {
    if (None_Counted(sub, v)) continue;
    alignas(32) uint16_t counts[16];
    const U16x16 c = Counts_At(sub, v);
    std::memcpy(counts, &c, sizeof c);
    for (int k = 0; k < 16; ++k) partial[k % kPartialSums] += term[counts[k]];
  }
  for (int width = kPartialSums / 2; width > 0; width /= 2)
    for (int k = 0; k < width; ++k) partial[k] += partial[k + width];
  return -partial[0] / 8;
}

}  // namespace

namespace {

// A single-precision division gives exactly the float nearest b / 255; eight at a time it
// costs less than a table lookup or a product in double precision.
[[gnu::always_inline]] inline void Convert_Bytes(const uint8_t* bytes, int length, float* samples) {
  for (int i = 0; i < length; ++i) samples[i] = static_cast<float>(bytes[i]) / 255.0f;
}

// The square re² + im² of bin k in double precision: re² and im² of single-precision values
// are exact there, so the square is rounded once.
[[gnu::always_inline]] inline double Square_At(const TFFTComplex* spectrum, int k) {
  const double re = spectrum[k].real;
  const double im = spectrum[k].imag;
  return re * re + im * im;
}

// Bins per estimate vector.
constexpr int kEstimateBins = 8;

// Single-precision estimates of the squares of bins k..k+7, in the order k, k+1, k+4, k+5, k+2,
// k+3, k+6, k+7 (each pair squared as it lies, then the parts of a bin added). Each estimate is
// re² + im² rounded three times in single precision: within a factor (1 ± 2^-24)² of the exact
// square, plus at most 3 * 2^-149 where a part's square falls below the normal range.
[[gnu::always_inline]] inline F32x8 Estimates_At(const TFFTComplex* spectrum, int k) {
  F32x8 low, high;
  std::memcpy(&low, spectrum + k, sizeof low);
  std::memcpy(&high, spectrum + k + 4, sizeof high);
  low *= low;
  high *= high;
  return __builtin_shufflevector(low, high, 0, 2, 8, 10, 4, 6, 12, 14) +
         __builtin_shufflevector(low, high, 1, 3, 9, 11, 5, 7, 13, 15);
}

[[gnu::always_inline]] inline F32x8 Max(const F32x8& a, const F32x8& b) {
  return a > b ? a : b;
}

// The greatest of the eight estimates.
[[gnu::always_inline]] inline float Top(F32x8 v) {
  v = Max(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Max(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  v = Max(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
  return v[0];
}

// Bins whose estimates are kept: those of a whole sector's spectrum. Longer spectra are
// searched exactly throughout.
constexpr int kMaxEstimatedBins = kSectorBytes / 2;

// The first bin of the greatest magnitude: the square root is monotone, so the greatest
// magnitude is the root of the greatest square, and only bins whose square lies next to the
// greatest one can reach it. The single-precision estimates find, in one cheap pass, the groups
// of eight bins that can hold such a bin: with the greatest estimate E >= 2^-64, the bins of
// the greatest magnitude have estimates above E * (1 - 2.5e-7) by the error bound above, so
// every group whose estimates all lie below E * (1 - 1e-5) is passed over. The squares, their
// maximum and the roots are then taken exactly, in double precision, for the other groups and
// the bins after the last whole group. Where E is smaller than that (a spectrum of zeros or of
// rounding noise), no group is passed over.
[[gnu::always_inline]] inline int Find_Strongest_Bin(const TFFTComplex* spectrum, int last) {
  const int groups = last <= kMaxEstimatedBins ? last / kEstimateBins : 0;
  const int tail = 1 + groups * kEstimateBins;
  float group_top[kMaxEstimatedBins / kEstimateBins];
  float greatest = 0.0f;
  for (int g = 0; g < groups; ++g) {
    group_top[g] = Top(Estimates_At(spectrum, 1 + g * kEstimateBins));
    greatest = group_top[g] > greatest ? group_top[g] : greatest;
  }
  const float threshold = greatest >= 0x1p-64f ? greatest * (1.0f - 1e-5f) : -1.0f;
  double best_square = 0.0;
  const auto take = [&](int k) {
    const double square = Square_At(spectrum, k);
    best_square = square > best_square ? square : best_square;
  };
  for (int g = 0; g < groups; ++g)
    if (group_top[g] >= threshold)
      for (int k = 1 + g * kEstimateBins; k < 1 + (g + 1) * kEstimateBins; ++k) take(k);
  for (int k = tail; k <= last; ++k) take(k);
  if (!(best_square > 0.0)) return 0;
  const double best_magnitude = std::sqrt(best_square);
  const double near_best = best_square * (1.0 - 1e-9);
  const auto reaches_best = [&](int k) {
    const double square = Square_At(spectrum, k);
    return square >= near_best && std::sqrt(square) == best_magnitude;
  };
  for (int g = 0; g < groups; ++g)
    if (group_top[g] >= threshold)
      for (int k = 1 + g * kEstimateBins; k < 1 + (g + 1) * kEstimateBins; ++k)
        if (reaches_best(k)) return k;
  for (int k = tail; k <= last; ++k)
    if (reaches_best(k)) return k;
  return 0;
}

void Convert_Bytes_Base(const uint8_t* bytes, int length, float* samples) {
  Convert_Bytes(bytes, length, samples);
}
int Find_Strongest_Bin_Base(const TFFTComplex* spectrum, int last) {
  return Find_Strongest_Bin(spectrum, last);
}

#ifdef QV_HAVE_AVX2_KERNELS
__attribute__((target("avx2"))) void Convert_Bytes_Avx2(const uint8_t* bytes, int length,
                                                        float* samples) {
  Convert_Bytes(bytes, length, samples);
}
__attribute__((target("avx2"))) int Find_Strongest_Bin_Avx2(const TFFTComplex* spectrum, int last) {
  return Find_Strongest_Bin(spectrum, last);
}

// The estimate from the histogram with eight byte values at a time: their terms are taken from
// the first 16 entries of the table held in two registers, and only where a count exceeds 15
// (never in practice for random bytes, often for text) one by one from memory, into a sum of
// their own. Lane k of partial sum g adds the terms of the values v = 32j + 8g + k; the four
// sums are then added pairwise, their lanes pairwise, and the terms from memory last.
// Thirty-two values that all count 0 add nothing and are stepped over.
#define QV_AVX512 "avx512f,avx512bw,avx512vl"
[[gnu::always_inline]] __attribute__((target(QV_AVX512))) inline double Histogram_Estimate_Avx512(
    const uint8_t* sector, const double* term) {
  alignas(64) uint8_t sub[4][256];
  Count_Bytes(sector, sub);
  const __m512d low = _mm512_loadu_pd(term);
  const __m512d high = _mm512_loadu_pd(term + 8);
  const __m512i fifteen = _mm512_set1_epi16(15);
  __m512d partial[4] = {_mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd(),
                        _mm512_setzero_pd()};
  double large_terms = 0.0;
  for (int v = 0; v < 256; v += 32) {
    __m512i sub_counts[4];
    for (int s = 0; s < 4; ++s)
      sub_counts[s] =
          _mm512_cvtepu8_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(&sub[s][v])));
    const __m512i counts = _mm512_add_epi16(_mm512_add_epi16(sub_counts[0], sub_counts[1]),
                                            _mm512_add_epi16(sub_counts[2], sub_counts[3]));
    if (_mm512_test_epi16_mask(counts, counts) == 0) continue;
    const __mmask32 large = _mm512_cmpgt_epu16_mask(counts, fifteen);
    alignas(64) uint16_t stored[32];
    _mm512_store_si512(stored, counts);
    for (int g = 0; g < 4; ++g) {
      // The zeroing form: the plain one starts from an undefined register, which GCC 12 warns of.
      const __m512i index = _mm512_maskz_cvtepu16_epi64(
          0xFF, _mm_load_si128(reinterpret_cast<const __m128i*>(stored + 8 * g)));
      __m512d terms = _mm512_permutex2var_pd(low, index, high);
      const auto from_memory = static_cast<__mmask8>(large >> (8 * g));
      if (from_memory) {
        terms = _mm512_maskz_mov_pd(static_cast<__mmask8>(~from_memory), terms);
        for (int k = 0; k < 8; ++k)
          if (from_memory >> k & 1) large_terms += term[stored[8 * g + k]];
      }
      partial[g] = _mm512_add_pd(partial[g], terms);
    }
  }
  const __m512d all =
      _mm512_add_pd(_mm512_add_pd(partial[0], partial[2]), _mm512_add_pd(partial[1], partial[3]));
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, all);
  return -((((lanes[0] + lanes[4]) + (lanes[2] + lanes[6])) +
            ((lanes[1] + lanes[5]) + (lanes[3] + lanes[7]))) +
           large_terms) /
         8;
}

__attribute__((target(QV_AVX512))) double Entropy_Estimate_Avx512(const uint8_t* sector,
                                                                  const double* term) {
  if (Is_Uniform_Sector(sector)) return -(0.0 + term[kSectorBytes]) / 8;
  return Histogram_Estimate_Avx512(sector, term);
}

// Sectors of few byte values (text, tables, short patterns) are counted without the histogram,
// whose every byte costs a load and a store of a counter: each value's count is taken by
// comparing the 512 bytes, held in eight registers, with it, 64 at a time. The set of the
// values comes from the first 64 bytes, grown by every further 64 bytes that hold a value
// outside it. Random bytes are sent to the histogram at once: they seldom repeat among 16
// bytes (two repeats are expected in four such groups), while few values repeat often.
#define QV_AVX512_FEW QV_AVX512 ",avx512cd,avx512bitalg,popcnt"

// Sectors with more values are counted in the histogram, which is faster for them.
constexpr int kMostComparedValues = 48;
// Repeats among the first 4 x 16 bytes up to which the histogram is used without a look at the
// values (random bytes stay at or below it 19 times in 20).
constexpr int kRandomRepeats = 4;

// The lanes of Words joined by or. (The zeroing forms throughout: the plain ones start from an
// undefined register, which GCC 12 warns of.)
[[gnu::always_inline]] __attribute__((target(QV_AVX512_FEW))) inline uint64_t Or_Of_Lanes(
    __m512i words) {
  const __m256i half = _mm256_or_si256(_mm512_maskz_extracti64x4_epi64(0xF, words, 0),
                                       _mm512_maskz_extracti64x4_epi64(0xF, words, 1));
  const __m128i quarter =
      _mm_or_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(quarter) | _mm_extract_epi64(quarter, 1));
}

// Adds the values of the 64 bytes in Part to Set, bit v % 64 of word v / 64 for value v.
[[gnu::always_inline]] __attribute__((target(QV_AVX512_FEW))) inline void Add_Values(
    __m512i part, uint64_t set[4]) {
  const __m128i quarters[4] = {
      _mm512_maskz_extracti32x4_epi32(0xF, part, 0), _mm512_maskz_extracti32x4_epi32(0xF, part, 1),
      _mm512_maskz_extracti32x4_epi32(0xF, part, 2), _mm512_maskz_extracti32x4_epi32(0xF, part, 3)};
  __m512i values[8];
  for (int k = 0; k < 4; ++k) {
    values[2 * k] = _mm512_maskz_cvtepu8_epi64(0xFF, quarters[k]);
    values[2 * k + 1] = _mm512_maskz_cvtepu8_epi64(0xFF, _mm_srli_si128(quarters[k], 8));
  }
  // A shift by v - 64w sets bit v % 64 for the values of word w and gives 0 for every other
  // value, whose shift count lies outside 0..63.
  const __m512i one = _mm512_set1_epi64(1);
  for (int w = 0; w < 4; ++w) {
    const __m512i first = _mm512_set1_epi64(64 * w);
    __m512i bits[8];
    for (int k = 0; k < 8; ++k)
      bits[k] = _mm512_maskz_sllv_epi64(0xFF, one, _mm512_sub_epi64(values[k], first));
    const __m512i any = _mm512_or_si512(
        _mm512_or_si512(_mm512_or_si512(bits[0], bits[1]), _mm512_or_si512(bits[2], bits[3])),
        _mm512_or_si512(_mm512_or_si512(bits[4], bits[5]), _mm512_or_si512(bits[6], bits[7])));
    set[w] |= Or_Of_Lanes(any);
  }
}

// Whether every byte of Part has its value in Set, whose words are broadcast in Words.
[[gnu::always_inline]] __attribute__((target(QV_AVX512_FEW))) inline bool All_In(
    __m512i part, const __m512i words[4]) {
  const __mmask64 high = _mm512_movepi8_mask(part);
  const __mmask64 second = _mm512_test_epi8_mask(part, _mm512_set1_epi8(0x40));
  // Bit b % 64 of the word of the byte's quarter, b / 64.
  const __mmask64 in = _mm512_mask_bitshuffle_epi64_mask(~high & ~second, words[0], part) |
                       _mm512_mask_bitshuffle_epi64_mask(~high & second, words[1], part) |
                       _mm512_mask_bitshuffle_epi64_mask(high & ~second, words[2], part) |
                       _mm512_mask_bitshuffle_epi64_mask(high & second, words[3], part);
  return in == ~__mmask64{0};
}

int Value_Count(const uint64_t set[4]) {
  return __builtin_popcountll(set[0]) + __builtin_popcountll(set[1]) +
         __builtin_popcountll(set[2]) + __builtin_popcountll(set[3]);
}

// The estimate for a sector of at most kMostComparedValues values, or false for another one.
// The terms are added in ascending order of the values into four partial sums, value k of the
// set into sum k mod 4, which are then added pairwise: each term passes through at most 14
// additions.
[[gnu::always_inline]] __attribute__((target(QV_AVX512_FEW))) inline bool Few_Values_Estimate(
    const uint8_t* sector, const double* term, double& estimate) {
  int repeats = 0;
  for (int g = 0; g < 4; ++g) {
    const __m512i bytes = _mm512_maskz_cvtepu8_epi32(
        0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sector + 16 * g)));
    const __m512i earlier = _mm512_maskz_conflict_epi32(0xFFFF, bytes);
    repeats += __builtin_popcount(_mm512_test_epi32_mask(earlier, earlier));
  }
  if (repeats <= kRandomRepeats) return false;
  __m512i parts[8];
  for (int k = 0; k < 8; ++k) parts[k] = _mm512_loadu_si512(sector + 64 * k);
  uint64_t set[4] = {};
  Add_Values(parts[0], set);
  __m512i words[4];
  for (int w = 0; w < 4; ++w) words[w] = _mm512_set1_epi64(static_cast<int64_t>(set[w]));
  for (int k = 1; k < 8; ++k) {
    if (All_In(parts[k], words)) continue;
    Add_Values(parts[k], set);
    if (Value_Count(set) > kMostComparedValues) return false;
    for (int w = 0; w < 4; ++w) words[w] = _mm512_set1_epi64(static_cast<int64_t>(set[w]));
  }
  if (Value_Count(set) > kMostComparedValues) return false;
  double partial[4] = {};
  int n = 0;
  for (int w = 0; w < 4; ++w)
    for (uint64_t left = set[w]; left != 0; left &= left - 1, ++n) {
      const __m512i value = _mm512_set1_epi8(static_cast<char>(64 * w + __builtin_ctzll(left)));
      int count = 0;
      for (int k = 0; k < 8; ++k)
        count += __builtin_popcountll(_mm512_cmpeq_epi8_mask(parts[k], value));
      partial[n % 4] += term[count];
    }
  estimate = -((partial[0] + partial[2]) + (partial[1] + partial[3])) / 8;
  return true;
}

__attribute__((target(QV_AVX512_FEW))) double Entropy_Estimate_Avx512_Few(const uint8_t* sector,
                                                                          const double* term) {
  if (Is_Uniform_Sector(sector)) return -(0.0 + term[kSectorBytes]) / 8;
  double estimate = 0.0;
  if (Few_Values_Estimate(sector, term, estimate)) return estimate;
  return Histogram_Estimate_Avx512(sector, term);
}
#endif

struct TWideKernels {
  void (*convert)(const uint8_t*, int, float*);
  int (*strongest)(const TFFTComplex*, int);
  double (*entropy_estimate)(const uint8_t*, const double*);
};

constexpr TWideKernels kBaseKernels{Convert_Bytes_Base, Find_Strongest_Bin_Base,
                                    Entropy_Estimate_Base};

const TWideKernels* Best_Kernels() {
#ifdef QV_HAVE_AVX2_KERNELS
  static constexpr TWideKernels avx2{Convert_Bytes_Avx2, Find_Strongest_Bin_Avx2,
                                     Entropy_Estimate_Base};
  static constexpr TWideKernels avx512{Convert_Bytes_Avx2, Find_Strongest_Bin_Avx2,
                                       Entropy_Estimate_Avx512};
  static constexpr TWideKernels avx512_few{Convert_Bytes_Avx2, Find_Strongest_Bin_Avx2,
                                           Entropy_Estimate_Avx512_Few};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl"))
    return __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bitalg") &&
                   __builtin_cpu_supports("popcnt")
               ? &avx512_few
               : &avx512;
  if (__builtin_cpu_supports("avx2")) return &avx2;
#endif
  return &kBaseKernels;
}

const TWideKernels*& Selected_Kernels() {
  static const TWideKernels* kernels = Best_Kernels();
  return kernels;
}

}  // namespace

void Use_Baseline_Sector_Kernels(bool baseline) {
  Selected_Kernels() = baseline ? &kBaseKernels : Best_Kernels();
}

void Bytes_To_Samples(const uint8_t* Bytes, int Length, float* Samples) {
  Selected_Kernels()->convert(Bytes, Length, Samples);
}

int Strongest_Bin(const TFFTComplex* Spectrum, int Last) {
  return Selected_Kernels()->strongest(Spectrum, Last);
}

double Sector_Entropy_Estimate(const uint8_t* Sector, const double* term) {
  return Selected_Kernels()->entropy_estimate(Sector, term);
}

}  // namespace quarvel
