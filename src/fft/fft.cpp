#include "fft/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/exceptions.h"

// Two precisions. The per-sector statistic runs a 512-point real transform for every sector of a
// drive, so real transforms of power-of-two lengths from 256 up run in single precision with
// eight-float vectors: double arithmetic there is about twice as slow, and its extra accuracy
// does not change which bin is strongest. Everything else (other lengths through the chirp-z
// convolution, the complex transform, short lengths) runs in double precision between
// single-precision input and output. Twiddle factors come from tables computed in double with
// the library cosine rather than from recurrences, and the tables and scratch arrays of each
// length are built on first use and kept per thread, so a repeated transform does not touch the
// allocator. Every algorithm here forms differences before multiplying by twiddles, so a bin
// that is exactly zero in exact arithmetic stays exactly zero for periodic input.

// The vector helpers are internal to this file, so the warning that 32-byte vectors change the
// calling convention without AVX does not concern them. Template instantiations are compiled at
// the end of the file, so the warning stays off to the end.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace quarvel {

namespace {

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
typedef float V4F __attribute__((vector_size(16)));
typedef float V8F __attribute__((vector_size(32)));

// The lanes of a twiddle-table group: the widest vector of each precision.
template <class T>
constexpr std::size_t kTwiddleGroup = 32 / sizeof(T);

constexpr double kPi = 3.14159265358979323846264338327950288;

// Below these lengths the vectorised power-of-two paths have too few blocks for their last step:
// it handles as many blocks of 16 at once as a vector has lanes.
constexpr std::size_t kMinVectorLength = 64;
constexpr std::size_t kMinSingleLength = 128;
// Bluestein plans are kept for this many recent lengths; lengths come from a user setting.
constexpr std::size_t kMaxCachedPlans = 8;

bool Is_Power_Of_Two(std::size_t n) {
  return n != 0 && (n & (n - 1)) == 0;
}

int Log2(std::size_t n) {
  int bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  return bits;
}

std::size_t Reverse_Bits(std::size_t value, int bits) {
  std::size_t result = 0;
  for (int b = 0; b < bits; ++b) {
    result = (result << 1) | (value & 1);
    value >>= 1;
  }
  return result;
}

struct TUnit {
  double re;
  double im;
};

// exp(-2*pi*i*j/length), exact at the quarter turns so that rotations by -i, -1 and i add no
// rounding noise.
TUnit Unit_Root(std::uint64_t j, std::uint64_t length) {
  j %= length;
  if ((4 * j) % length == 0) {
    switch (4 * j / length) {
      case 0:
        return {1.0, 0.0};
      case 1:
        return {0.0, -1.0};
      case 2:
        return {-1.0, 0.0};
      default:
        return {0.0, 1.0};
    }
  }
  // Fold into (-pi, pi] so the library functions see the smallest argument.
  const double turn = 2 * j < length ? static_cast<double>(j) / static_cast<double>(length)
                                     : -static_cast<double>(length - j) / length;
  const double angle = 2 * kPi * turn;
  return {std::cos(angle), -std::sin(angle)};
}

// cos(2*pi*j/length), exact at the quarter turns.
double Cos_Of_Turn(std::uint64_t j, std::uint64_t length) {
  j %= length;
  if ((4 * j) % length == 0) {
    static constexpr double kQuarterTurns[4] = {1.0, 0.0, -1.0, 0.0};
    return kQuarterTurns[4 * j / length];
  }
  return std::cos(2 * kPi * static_cast<double>(j) / static_cast<double>(length));
}

// A growable 64-byte aligned array that keeps its storage between calls.
template <class T>
class TScratch {
 public:
  T* Get(std::size_t size) {
    if (size > fSize) {
      fData.reset(static_cast<T*>(::operator new[](size * sizeof(T), std::align_val_t{64})));
      fSize = size;
    }
    return fData.get();
  }

 private:
  struct TFree {
    void operator()(T* p) const { ::operator delete[](p, std::align_val_t{64}); }
  };
  std::unique_ptr<T[], TFree> fData;
  std::size_t fSize = 0;
};

// A decimation step on blocks of radix * q samples, with the places of its twiddles in the
// double and single-precision tables (the layout is described with the kernels).
struct TPow2Stage {
  int radix;
  std::size_t q;
  std::size_t offset;
  std::size_t offset_f;
};

struct TPow2Plan {
  std::size_t n = 0;
  int bits = 0;
  std::vector<TPow2Stage> stages;
  std::vector<double> twiddles;
  std::vector<float> twiddles_f;
  std::vector<std::size_t> final_blocks;  // 16 * bit-reversed block index
  std::vector<TUnit> roots;               // exp(-2*pi*i*t/n), t < n/2, for short lengths
};

}  // namespace

#define QV_KERNEL_NS kernels_base
#define QV_KERNEL_ATTR
#define QV_DOUBLES V2
#define QV_FLOATS V4F
#include "fft/fft_kernels.inc"
#undef QV_KERNEL_NS
#undef QV_KERNEL_ATTR
#undef QV_DOUBLES
#undef QV_FLOATS

#if defined(__x86_64__) || defined(__i386__)
#define QV_HAVE_AVX2_KERNELS 1
#define QV_KERNEL_NS kernels_avx2
#define QV_KERNEL_ATTR __attribute__((target("avx2,fma")))
#define QV_DOUBLES V4
#define QV_FLOATS V8F
#include "fft/fft_kernels.inc"
#undef QV_KERNEL_NS
#undef QV_KERNEL_ATTR
#undef QV_DOUBLES
#undef QV_FLOATS
#endif

namespace {

struct TKernels {
  void (*pow2_forward)(const TPow2Plan&, double*, double*, double*, double*);
  void (*pow2_forward_pairs)(const TPow2Plan&, const float*, float*, float*, float*, float*);
  void (*split_real)(const double*, const double*, std::size_t, const double*, const double*,
                     TFFTComplex*);
  void (*split_real_single)(const float*, const float*, std::size_t, const float*, const float*,
                            TFFTComplex*);
};

#define QV_KERNEL_TABLE(ns)                                                         \
  TKernels {                                                                        \
    ns::Pow2_Forward, ns::Pow2_Forward_Pairs, ns::Split_Real, ns::Split_Real_Single \
  }

const TKernels kPortableKernels = QV_KERNEL_TABLE(kernels_base);

const TKernels* Best_Kernels() {
#ifdef QV_HAVE_AVX2_KERNELS
  static const TKernels avx2 = QV_KERNEL_TABLE(kernels_avx2);
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &avx2;
#endif
  return &kPortableKernels;
}

const TKernels*& Selected_Kernels() {
  static const TKernels* kernels = Best_Kernels();
  return kernels;
}

const TKernels& Kernels() {
  return *Selected_Kernels();
}

// Appends the twiddles of a step in the kernels' layout: for each group of `lanes` values of j,
// W^(s*j) for s = 1..radix-1, the real parts then the imaginary parts. Where q is below the
// group size the kernels pair blocks in one vector, and the group repeats the q values.
template <class T>
void Append_Twiddles(std::vector<T>& table, std::size_t lanes, int radix, std::size_t q,
                     std::size_t block) {
  for (std::size_t group = 0; group < std::max<std::size_t>(q / lanes, 1); ++group) {
    for (std::size_t power = 1; power < static_cast<std::size_t>(radix); ++power) {
      std::vector<TUnit> w;
      for (std::size_t l = 0; l < lanes; ++l)
        w.push_back(Unit_Root(power * ((group * lanes + l) % q), block));
      for (const TUnit& u : w) table.push_back(static_cast<T>(u.re));
      for (const TUnit& u : w) table.push_back(static_cast<T>(u.im));
    }
  }
}

std::unique_ptr<TPow2Plan> Make_Pow2_Plan(std::size_t n) {
  auto plan = std::make_unique<TPow2Plan>();
  plan->n = n;
  plan->bits = Log2(n);
  if (n < kMinVectorLength) {
    for (std::size_t t = 0; t < n / 2; ++t) plan->roots.push_back(Unit_Root(t, n));
    return plan;
  }
  // The steps before the last radix-4 one take the other bits - 2 >= 4 bits, radix 8 wherever
  // possible: each step is one pass over the data, and passes cost more than arithmetic.
  const int step_bits = plan->bits - 2;
  int eights = step_bits / 3, fours = 0;
  if (step_bits % 3 == 2) fours = 1;
  if (step_bits % 3 == 1) {
    --eights;
    fours = 2;
  }
  std::vector<int> radices(static_cast<std::size_t>(eights), 8);
  radices.insert(radices.end(), static_cast<std::size_t>(fours), 4);
  std::size_t block = n;
  for (int radix : radices) {
    const std::size_t q = block / static_cast<std::size_t>(radix);
    plan->stages.push_back({radix, q, plan->twiddles.size(), plan->twiddles_f.size()});
    Append_Twiddles(plan->twiddles, kTwiddleGroup<double>, radix, q, block);
    Append_Twiddles(plan->twiddles_f, kTwiddleGroup<float>, radix, q, block);
    block = q;
  }
  for (std::size_t c = 0; c < n / 16; ++c)
    plan->final_blocks.push_back(16 * Reverse_Bits(c, plan->bits - 4));
  return plan;
}

struct TBluesteinPlan {
  std::size_t n = 0;
  std::size_t m = 0;           // power-of-two convolution length, at least 2n - 1
  std::vector<TUnit> chirp;    // exp(-i*pi*j^2/n), j < n
  std::vector<double> kernel;  // transform of the conjugate chirp divided by m: m real, m imag
};

// Tables for the split of a real transform of length 2n: W^k = exp(-2*pi*i*k/(2n)), k < n.
struct TSplitPlan {
  std::size_t n = 0;
  std::vector<double> w;   // n real parts, then n imaginary parts
  std::vector<float> w_f;  // the same in single precision
};

class TEngine {
 public:
  // Forward transform of length n >= 1. in_re and in_im are overwritten; the result goes to
  // out_re and out_im, which must not overlap them.
  void Transform(std::size_t n, double* in_re, double* in_im, double* out_re, double* out_im) {
    if (Is_Power_Of_Two(n))
      Pow2(n, in_re, in_im, out_re, out_im);
    else
      Bluestein(n, in_re, in_im, out_re, out_im);
  }

  void Real(std::span<const float> x, std::span<TFFTComplex> spectrum);
  void Complex(float* real, float* imag, std::ptrdiff_t stride, std::size_t n);

 private:
  void Pow2(std::size_t n, double* in_re, double* in_im, double* out_re, double* out_im);
  void Bluestein(std::size_t n, const double* in_re, const double* in_im, double* out_re,
                 double* out_im);
  const TPow2Plan& Pow2_Plan(std::size_t n);
  const TBluesteinPlan& Bluestein_Plan(std::size_t n);
  const TSplitPlan& Split_Plan(std::size_t n);

  std::unique_ptr<TPow2Plan> fPow2[64];
  std::vector<std::unique_ptr<TBluesteinPlan>> fBluestein;  // most recent last
  std::vector<std::unique_ptr<TSplitPlan>> fSplit;          // most recent last
  // Work arrays: the packed input, the transform, and the two convolution arrays of Bluestein.
  TScratch<double> fInRe, fInIm, fOutRe, fOutIm, fConvRe, fConvIm, fConv2Re, fConv2Im;
  TScratch<float> fSingleRe, fSingleIm, fSingleOutRe, fSingleOutIm;
};

// Finds the plan for n among the recent ones, moving it to the back; builds it when missing.
template <class Plan, class Make>
const Plan& Recent_Plan(std::vector<std::unique_ptr<Plan>>& plans, std::size_t n, Make make) {
  for (std::size_t i = plans.size(); i-- > 0;) {
    if (plans[i]->n != n) continue;
    if (i + 1 != plans.size()) {
      std::unique_ptr<Plan> found = std::move(plans[i]);
      plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(i));
      plans.push_back(std::move(found));
    }
    return *plans.back();
  }
  if (plans.size() >= kMaxCachedPlans) plans.erase(plans.begin());
  plans.push_back(make(n));
  return *plans.back();
}

const TPow2Plan& TEngine::Pow2_Plan(std::size_t n) {
  std::unique_ptr<TPow2Plan>& plan = fPow2[Log2(n)];
  if (!plan) plan = Make_Pow2_Plan(n);
  return *plan;
}

const TSplitPlan& TEngine::Split_Plan(std::size_t n) {
  return Recent_Plan(fSplit, n, [](std::size_t length) {
    auto plan = std::make_unique<TSplitPlan>();
    plan->n = length;
    plan->w.resize(2 * length);
    for (std::size_t k = 0; k < length; ++k) {
      const TUnit w = Unit_Root(k, 2 * length);
      plan->w[k] = w.re;
      plan->w[length + k] = w.im;
    }
    plan->w_f.assign(plan->w.begin(), plan->w.end());
    return plan;
  });
}

const TBluesteinPlan& TEngine::Bluestein_Plan(std::size_t n) {
  return Recent_Plan(fBluestein, n, [this](std::size_t length) {
    auto plan = std::make_unique<TBluesteinPlan>();
    plan->n = length;
    plan->m = std::size_t{1} << Log2(2 * length - 1);
    const std::size_t m = plan->m;
    // j^2 is reduced modulo 2n in integers, so the angle stays exact for long lengths.
    for (std::uint64_t j = 0; j < length; ++j) {
      const TUnit w = Unit_Root((j * j) % (2 * length), 2 * length);
      plan->chirp.push_back(w);
    }
    std::vector<double> re(m, 0.0), im(m, 0.0);
    for (std::size_t j = 0; j < length; ++j) {
      re[j] = plan->chirp[j].re;
      im[j] = -plan->chirp[j].im;
      if (j > 0) {
        re[m - j] = re[j];
        im[m - j] = im[j];
      }
    }
    plan->kernel.resize(2 * m);
    Pow2(m, re.data(), im.data(), plan->kernel.data(), plan->kernel.data() + m);
    const double scale = 1.0 / static_cast<double>(m);
    for (double& v : plan->kernel) v *= scale;
    return plan;
  });
}

void TEngine::Pow2(std::size_t n, double* in_re, double* in_im, double* out_re, double* out_im) {
  const TPow2Plan& plan = Pow2_Plan(n);
  if (n >= kMinVectorLength) {
    Kernels().pow2_forward(plan, in_re, in_im, out_re, out_im);
    return;
  }
  // Short lengths: radix-2 decimation in frequency, then the bit-reversal permutation.
  for (std::size_t block = n; block >= 2; block /= 2) {
    const std::size_t h = block / 2, step = n / block;
    for (std::size_t s = 0; s < n; s += block) {
      for (std::size_t j = 0; j < h; ++j) {
        const std::size_t a = s + j, b = s + j + h;
        const double dr = in_re[a] - in_re[b], di = in_im[a] - in_im[b];
        in_re[a] += in_re[b];
        in_im[a] += in_im[b];
        const TUnit w = plan.roots[j * step];
        in_re[b] = dr * w.re - di * w.im;
        in_im[b] = dr * w.im + di * w.re;
      }
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t from = Reverse_Bits(k, plan.bits);
    out_re[k] = in_re[from];
    out_im[k] = in_im[from];
  }
}

// Chirp-z: with jk = (j^2 + k^2 - (k-j)^2) / 2, X[k] = w[k] * sum_j (x[j] w[j]) conj(w[k-j]),
// a cyclic convolution that a power-of-two transform of length m >= 2n - 1 computes.
void TEngine::Bluestein(std::size_t n, const double* in_re, const double* in_im, double* out_re,
                        double* out_im) {
  // A constant series has one non-zero bin. The convolution would leave rounding noise in the
  // others, and callers that rank bins must see them as exactly zero.
  bool constant = true;
  for (std::size_t j = 1; j < n && constant; ++j)
    constant = in_re[j] == in_re[0] && in_im[j] == in_im[0];
  if (constant) {
    out_re[0] = in_re[0] * static_cast<double>(n);
    out_im[0] = in_im[0] * static_cast<double>(n);
    for (std::size_t k = 1; k < n; ++k) out_re[k] = out_im[k] = 0.0;
    return;
  }
  const TBluesteinPlan& plan = Bluestein_Plan(n);
  const std::size_t m = plan.m;
  double* a_re = fConvRe.Get(m);
  double* a_im = fConvIm.Get(m);
  double* b_re = fConv2Re.Get(m);
  double* b_im = fConv2Im.Get(m);
  for (std::size_t j = 0; j < n; ++j) {
    const TUnit w = plan.chirp[j];
    a_re[j] = in_re[j] * w.re - in_im[j] * w.im;
    a_im[j] = in_re[j] * w.im + in_im[j] * w.re;
  }
  std::fill(a_re + n, a_re + m, 0.0);
  std::fill(a_im + n, a_im + m, 0.0);
  Pow2(m, a_re, a_im, b_re, b_im);
  // Multiply by the kernel and conjugate, so that a second forward transform, conjugated
  // again, is the inverse transform.
  const double* k_re = plan.kernel.data();
  const double* k_im = k_re + m;
  for (std::size_t j = 0; j < m; ++j) {
    const double re = b_re[j] * k_re[j] - b_im[j] * k_im[j];
    const double im = b_re[j] * k_im[j] + b_im[j] * k_re[j];
    b_re[j] = re;
    b_im[j] = -im;
  }
  Pow2(m, b_re, b_im, a_re, a_im);
  for (std::size_t k = 0; k < n; ++k) {
    const TUnit w = plan.chirp[k];
    const double re = a_re[k], im = -a_im[k];
    out_re[k] = re * w.re - im * w.im;
    out_im[k] = re * w.im + im * w.re;
  }
}

void TEngine::Real(std::span<const float> x, std::span<TFFTComplex> spectrum) {
  const std::size_t total = x.size();
  if (total == 0) return;
  if (total == 1) {
    spectrum[0] = {x[0], 0.0f};
    return;
  }
  if (total % 2 == 1) {
    double* re = fInRe.Get(total);
    double* im = fInIm.Get(total);
    double* out_re = fOutRe.Get(total);
    double* out_im = fOutIm.Get(total);
    for (std::size_t j = 0; j < total; ++j) {
      re[j] = x[j];
      im[j] = 0.0;
    }
    Transform(total, re, im, out_re, out_im);
    spectrum[0] = {static_cast<float>(out_re[0]), 0.0f};
    for (std::size_t k = 1; k <= total / 2; ++k) {
      spectrum[k] = {static_cast<float>(out_re[k]), static_cast<float>(out_im[k])};
      spectrum[total - k] = {spectrum[k].real, -spectrum[k].imag};
    }
    return;
  }
  // Even length: the samples as n = N/2 complex values z[m] = x[2m] + i x[2m+1].
  const std::size_t n = total / 2;
  const TSplitPlan& split = Split_Plan(n);
  double z0_re, z0_im;
  if (Is_Power_Of_Two(n) && n >= kMinSingleLength) {
    float* re = fSingleRe.Get(n);
    float* im = fSingleIm.Get(n);
    float* z_re = fSingleOutRe.Get(n + 1);
    float* z_im = fSingleOutIm.Get(n + 1);
    Kernels().pow2_forward_pairs(Pow2_Plan(n), x.data(), re, im, z_re, z_im);
    z_re[n] = z_re[0];
    z_im[n] = z_im[0];
    Kernels().split_real_single(z_re, z_im, n, split.w_f.data(), split.w_f.data() + n,
                                spectrum.data());
    z0_re = z_re[0];
    z0_im = z_im[0];
  } else {
    double* re = fInRe.Get(n);
    double* im = fInIm.Get(n);
    double* z_re = fOutRe.Get(n + 1);
    double* z_im = fOutIm.Get(n + 1);
    for (std::size_t j = 0; j < n; ++j) {
      re[j] = x[2 * j];
      im[j] = x[2 * j + 1];
    }
    Transform(n, re, im, z_re, z_im);
    z_re[n] = z_re[0];
    z_im[n] = z_im[0];
    const double* w_re = split.w.data();
    const double* w_im = w_re + n;
    if (n % 8 == 0) {
      Kernels().split_real(z_re, z_im, n, w_re, w_im, spectrum.data());
    } else {
      for (std::size_t k = 1; k < n; ++k) {
        const double pr = z_re[k] + z_re[n - k], pi = z_im[k] - z_im[n - k];
        const double qr = z_re[k] - z_re[n - k], qi = z_im[k] + z_im[n - k];
        const double xr = 0.5 * (pr + w_re[k] * qi + w_im[k] * qr);
        const double xi = 0.5 * (pi - w_re[k] * qr + w_im[k] * qi);
        spectrum[k] = {static_cast<float>(xr), static_cast<float>(xi)};
        spectrum[total - k] = {static_cast<float>(xr), -static_cast<float>(xi)};
      }
    }
    z0_re = z_re[0];
    z0_im = z_im[0];
  }
  spectrum[0] = {static_cast<float>(z0_re + z0_im), 0.0f};
  spectrum[n] = {static_cast<float>(z0_re - z0_im), 0.0f};
}

void TEngine::Complex(float* real, float* imag, std::ptrdiff_t stride, std::size_t n) {
  double* re = fInRe.Get(n);
  double* im = fInIm.Get(n);
  double* out_re = fOutRe.Get(n);
  double* out_im = fOutIm.Get(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * stride;
    re[j] = real[at];
    im[j] = imag[at];
  }
  Transform(n, re, im, out_re, out_im);
  for (std::size_t k = 0; k < n; ++k) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) * stride;
    real[at] = static_cast<float>(out_re[k]);
    imag[at] = static_cast<float>(out_im[k]);
  }
}

TEngine& Engine() {
  thread_local TEngine engine;
  return engine;
}

}  // namespace

void Use_Portable_FFT_Kernels(bool portable) {
  Selected_Kernels() = portable ? &kPortableKernels : Best_Kernels();
}

void Real_FFT(std::span<const float> values, std::span<TFFTComplex> spectrum) {
  // Tested before calling into the assertion, whose message parameter is a std::string that
  // would be built, and allocated, on every call.
  if (spectrum.size() < values.size())
    Assertion_Failure("FFT: spectrum array too short", "fft", __LINE__);
  Engine().Real(values, spectrum);
}

void Complex_FFT(float* real, float* imag, std::ptrdiff_t stride, int n) {
  if (n <= 1) return;
  Engine().Complex(real, imag, stride, static_cast<std::size_t>(n));
}

TWindowGains Apply_Cosine_Window(std::span<float> values, std::span<const double> coefficients) {
  TWindowGains gains{0.0, 0.0};
  if (!coefficients.empty()) {
    double harmonics = 0.0;
    for (std::size_t m = 1; m < coefficients.size(); ++m)
      harmonics += coefficients[m] * coefficients[m];
    gains.Coherent = coefficients[0];
    gains.Power = coefficients[0] * coefficients[0] + harmonics / 2;
  }
  // theta_i = 2*pi*(i - (N-1)/2)/N = pi*(2i - N + 1)/N. The window is even about the centre, so
  // each weight serves sample i and its mirror N-1-i, and the cosine of m*theta is taken at the
  // integer multiple m*(2i - N + 1) of pi/N, reduced exactly.
  const std::size_t n = values.size();
  const std::uint64_t full_turn = 2 * static_cast<std::uint64_t>(n);
  for (std::size_t i = 0; i < (n + 1) / 2; ++i) {
    const std::uint64_t offset = static_cast<std::uint64_t>(n - 1 - 2 * i);  // -(2i - N + 1)
    double weight = 0.0;
    for (std::size_t m = 0; m < coefficients.size(); ++m) {
      weight += coefficients[m] * Cos_Of_Turn((m % full_turn) * offset % full_turn, full_turn);
    }
    values[i] = static_cast<float>(values[i] * weight);
    if (n - 1 - i != i) values[n - 1 - i] = static_cast<float>(values[n - 1 - i] * weight);
  }
  return gains;
}

}  // namespace quarvel
