#include "engine/sector_kernels.h"

#include <cmath>
#include <cstring>

// The conversion and the bin search gain most from wide vectors. Their bodies are compiled
// twice, for the baseline instruction set and for AVX2 (without FMA, which is not needed: every
// product below is exact or rounded once either way), and the faster one is picked at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define QV_HAVE_AVX2_KERNELS 1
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
typedef double F64x4 __attribute__((vector_size(32)));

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

bool All_Bytes_Equal(const uint8_t* sector) {
  const U8x16 first = U8x16{} + sector[0];
  for (int i = 0; i < kSectorBytes; i += 64) {
    const U8x16 differ = (Load16(sector + i) ^ first) | (Load16(sector + i + 16) ^ first) |
                         (Load16(sector + i + 32) ^ first) | (Load16(sector + i + 48) ^ first);
    if (!Is_Zero(differ)) return false;
  }
  return true;
}

}  // namespace

double Sector_Entropy_Sum(const uint8_t* Sector, const double* term) {
  // One byte value throughout (a zero sector, above all) is common on drives and the slowest
  // case of the histogram below: every increment would wait for the one before it.
  if (All_Bytes_Equal(Sector)) return -(0.0 + term[kSectorBytes]) / 8;
  // Four sub-histograms, one per byte position mod 4, so that a run of equal bytes updates four
  // counters in turn instead of waiting on one. Each counts 128 bytes, so a byte holds it.
  alignas(16) uint8_t sub[4][256];
  std::memset(sub, 0, sizeof sub);
  for (int i = 0; i < kSectorBytes; i += 4) {
    ++sub[0][Sector[i]];
    ++sub[1][Sector[i + 1]];
    ++sub[2][Sector[i + 2]];
    ++sub[3][Sector[i + 3]];
  }
  // The terms are added one after the other in ascending byte order, as the formula defines:
  // another order could round differently. A count of 0 adds term[0] = 0.0, which leaves the
  // sum as it is, so sixteen values that all count 0 are stepped over together.
  double s = 0.0;
  for (int v = 0; v < 256; v += 16) {
    const U8x16 a = Load16(&sub[0][v]), b = Load16(&sub[1][v]), c = Load16(&sub[2][v]),
                d = Load16(&sub[3][v]);
    if (Is_Zero(a | b | c | d)) continue;
    const U16x16 counts = __builtin_convertvector(a, U16x16) + __builtin_convertvector(b, U16x16) +
                          __builtin_convertvector(c, U16x16) + __builtin_convertvector(d, U16x16);
    for (int k = 0; k < 16; ++k) s += term[counts[k]];
  }
  return -s / 8;
}

namespace {

// A single-precision division gives exactly the float nearest b / 255; eight at a time it
// costs less than a table lookup or a product in double precision.
[[gnu::always_inline]] inline void Convert_Bytes(const uint8_t* bytes, int length, float* samples) {
  for (int i = 0; i < length; ++i) samples[i] = static_cast<float>(bytes[i]) / 255.0f;
}

// The squares re² + im² of bins k..k+3 from the four (re, im) pairs that start at bin k.
[[gnu::always_inline]] inline F64x4 Squares_At(const TFFTComplex* spectrum, int k) {
  F32x8 pairs;
  std::memcpy(&pairs, spectrum + k, sizeof pairs);
  const F64x4 re =
      __builtin_convertvector(__builtin_shufflevector(pairs, pairs, 0, 2, 4, 6), F64x4);
  const F64x4 im =
      __builtin_convertvector(__builtin_shufflevector(pairs, pairs, 1, 3, 5, 7), F64x4);
  return re * re + im * im;
}

[[gnu::always_inline]] inline double Square_At(const TFFTComplex* spectrum, int k) {
  const double re = spectrum[k].real;
  const double im = spectrum[k].imag;
  return re * re + im * im;
}

// The square root is monotone, so the greatest magnitude is the root of the greatest square; a
// bin reaches it only if its square lies next to the greatest one, and only those bins need
// their root taken to find the first that reaches it. re² and im² of single-precision values
// are exact in double precision, so each square is rounded once, the same in both passes.
[[gnu::always_inline]] inline int Find_Strongest_Bin(const TFFTComplex* spectrum, int last) {
  // Two running maxima, so that each waits on the one before it half as often.
  F64x4 lanes = {0.0, 0.0, 0.0, 0.0}, more_lanes = lanes;
  int k = 1;
  for (; k + 7 <= last; k += 8) {
    const F64x4 squares = Squares_At(spectrum, k), more_squares = Squares_At(spectrum, k + 4);
    lanes = squares > lanes ? squares : lanes;
    more_lanes = more_squares > more_lanes ? more_squares : more_lanes;
  }
  lanes = more_lanes > lanes ? more_lanes : lanes;
  for (; k + 3 <= last; k += 4) {
    const F64x4 squares = Squares_At(spectrum, k);
    lanes = squares > lanes ? squares : lanes;
  }
  double best_square = 0.0;
  for (int lane = 0; lane < 4; ++lane)
    best_square = lanes[lane] > best_square ? lanes[lane] : best_square;
  for (; k <= last; ++k) {
    const double square = Square_At(spectrum, k);
    best_square = square > best_square ? square : best_square;
  }
  if (!(best_square > 0.0)) return 0;
  const double best_magnitude = std::sqrt(best_square);
  const double near_best = best_square * (1.0 - 1e-9);
  for (k = 1; k + 3 <= last; k += 4) {
    const F64x4 squares = Squares_At(spectrum, k);
    auto near = squares >= near_best;
    near |= __builtin_shufflevector(near, near, 2, 3, 0, 1);
    if ((near | __builtin_shufflevector(near, near, 1, 0, 3, 2))[0] == 0) continue;
    for (int lane = 0; lane < 4; ++lane)
      if (squares[lane] >= near_best && std::sqrt(squares[lane]) == best_magnitude) return k + lane;
  }
  for (; k <= last; ++k) {
    const double square = Square_At(spectrum, k);
    if (square >= near_best && std::sqrt(square) == best_magnitude) return k;
  }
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
#endif

struct TWideKernels {
  void (*convert)(const uint8_t*, int, float*);
  int (*strongest)(const TFFTComplex*, int);
};

constexpr TWideKernels kBaseKernels{Convert_Bytes_Base, Find_Strongest_Bin_Base};

const TWideKernels* Best_Kernels() {
#ifdef QV_HAVE_AVX2_KERNELS
  static constexpr TWideKernels avx2{Convert_Bytes_Avx2, Find_Strongest_Bin_Avx2};
  __builtin_cpu_init();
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

}  // namespace quarvel
