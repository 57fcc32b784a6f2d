/*
 * Tests the FFT routines against a direct long-double DFT. Real_FFT fills all N bins of a real
 * series, Complex_FFT works in place through separate real and imaginary pointers with a stride,
 * and Apply_Cosine_Window weights samples and returns the window's gains. The parametrised cases
 * run once on the fastest kernels and once on the portable ones. Beyond accuracy, they check exact
 * Hermitian symmetry, exact zeros where a pattern's spectrum must vanish, results that do not
 * depend on earlier lengths, no allocation once warmed up, and short, empty and one-sample inputs.
 */
#include "fft/fft.h"

#include "fixtures/allocation_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using Bins = std::vector<std::complex<double>>;

// The transform straight from its definition, in long double with the angle j*k reduced
// modulo N in integers.
Bins Naive_DFT(const std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  const long double pi = 3.141592653589793238462643383279502884L;
  // Tables of cos and −sin of 2πt/N for t < N; the minus sign gives the forward transform's
  // e^(−2πijk/N).
  std::vector<long double> cosine(n), sine(n);
  for (std::size_t t = 0; t < n; ++t) {
    cosine[t] = std::cos(2 * pi * static_cast<long double>(t) / static_cast<long double>(n));
    sine[t] = -std::sin(2 * pi * static_cast<long double>(t) / static_cast<long double>(n));
  }
  Bins result(n);
  for (std::size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      // Reducing j*k modulo N keeps every term on an exactly computed table entry instead of the
      // cosine of a growing argument.
      const long double c = cosine[(j * k) % n], s = sine[(j * k) % n];
      re += x[j].real() * c - x[j].imag() * s;
      im += x[j].real() * s + x[j].imag() * c;
    }
    // The sums are rounded to double only once, at the end.
    result[k] = {static_cast<double>(re), static_cast<double>(im)};
  }
  return result;
}

std::vector<float> Random_Samples(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = value(random);
  return x;
}

// Single-precision accuracy as an FFT has it: each bin within a float rounding of itself plus
// a few float roundings per decimation step of the whole signal's size, sqrt(sum |x|^2).
void Expect_Matches(const std::vector<std::complex<double>>& input,
                    const std::vector<TFFTComplex>& actual, const std::string& what) {
  const Bins expected = Naive_DFT(input);
  double energy = 0.0;
  for (const std::complex<double>& v : input) energy += std::norm(v);
  const double steps = std::max(1.0, std::log2(static_cast<double>(input.size())));
  // With N = 1024 uniform samples in [−1, 1], the energy is near 341, so the floor is about 6e-8 ×
  // 10 × 18.5 ≈ 1.1e-5. The 1.2e-7 below is just above the float epsilon 2^−23.
  const double floor = 6e-8 * steps * std::sqrt(energy);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const double tolerance = 1.2e-7 * std::abs(expected[k]) + floor;
    const std::complex<double> got(actual[k].real, actual[k].imag);
    ASSERT_LE(std::abs(got - expected[k]), tolerance)
        << what << " bin " << k << " expected " << expected[k] << " got " << got;
  }
}

// Every case runs on the processor's fastest code path and on the portable one.
class FFTPaths : public ::testing::TestWithParam<bool> {
 protected:
  // The kernel choice persists across tests, so TearDown restores the fastest path for the plain
  // TESTs that follow.
  void SetUp() override { Use_Portable_FFT_Kernels(GetParam()); }
  void TearDown() override { Use_Portable_FFT_Kernels(false); }
};

INSTANTIATE_TEST_SUITE_P(Kernels, FFTPaths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The parameter becomes the name suffix of each instantiated case.
                           return info.param ? "Portable" : "Fastest";
                         });

// Powers of two, primes such as 31 and 127, and mixed lengths up to 4096.
const std::size_t kSizes[] = {1,  2,   3,   4,   5,   6,   7,   8,   12,   16,   31,   32,   48,
                              64, 100, 127, 128, 250, 256, 512, 768, 1000, 1024, 1536, 2048, 4096};

TEST_P(FFTPaths, RealFFTMatchesTheDefinitionAndIsHermitianForEveryLength) {
  for (std::size_t n : kSizes) {
    const std::vector<float> x = Random_Samples(n, static_cast<unsigned>(n));
    std::vector<TFFTComplex> spectrum(n);
    Real_FFT(x, spectrum);

    Expect_Matches({x.begin(), x.end()}, spectrum, "N=" + std::to_string(n));
    // These comparisons are exact. Bins 0 and N/2 must have no imaginary part, and each upper bin
    // must equal its mirror's conjugate bit for bit, not merely within tolerance.
    EXPECT_EQ(0.0f, spectrum[0].imag) << n;
    if (n % 2 == 0) {
      EXPECT_EQ(0.0f, spectrum[n / 2].imag) << n;
    }
    for (std::size_t k = 1; k < n; ++k) {
      ASSERT_EQ(spectrum[k].real, spectrum[n - k].real) << "N=" << n << " k=" << k;
      ASSERT_EQ(spectrum[k].imag, -spectrum[n - k].imag) << "N=" << n << " k=" << k;
    }
  }
}

TEST_P(FFTPaths, ComplexFFTMatchesTheDefinitionForStridedData) {
  for (std::size_t n : kSizes) {
    const std::vector<float> re = Random_Samples(n, 1000 + static_cast<unsigned>(n));
    const std::vector<float> im = Random_Samples(n, 2000 + static_cast<unsigned>(n));
    // Real and imaginary parts interleaved with a third unrelated value: stride 3.
    std::vector<float> data(3 * n);
    for (std::size_t j = 0; j < n; ++j) {
      data[3 * j] = re[j];
      data[3 * j + 1] = im[j];
      data[3 * j + 2] = 42.0f;
    }
    // The imaginary pointer is data + 1 and both step by 3, so every third float is a sentinel
    // that must still read 42.
    Complex_FFT(data.data(), data.data() + 1, 3, static_cast<int>(n));

    std::vector<std::complex<double>> input(n);
    for (std::size_t j = 0; j < n; ++j) input[j] = {re[j], im[j]};
    std::vector<TFFTComplex> result(n);
    for (std::size_t k = 0; k < n; ++k) {
      result[k] = {data[3 * k], data[3 * k + 1]};
      ASSERT_EQ(42.0f, data[3 * k + 2]) << "N=" << n << " wrote outside its stride";
    }
    Expect_Matches(input, result, "N=" + std::to_string(n));
  }
}

TEST(ComplexFFT, NegativeStrideWalksBackwardsAndShortLengthsAreLeftAlone) {
  std::vector<float> re = {1, 2, 3, 4, 5}, im = {0, -1, 0, 1, 0};
  // Element j at index 4 - j: the series is 5+0i, 4+1i, 3+0i, 2-1i, 1+0i.
  Complex_FFT(re.data() + 4, im.data() + 4, -1, 5);
  std::vector<TFFTComplex> got(5);
  for (int k = 0; k < 5; ++k) got[static_cast<std::size_t>(k)] = {re[4 - k], im[4 - k]};
  Expect_Matches({{5, 0}, {4, 1}, {3, 0}, {2, -1}, {1, 0}}, got, "negative stride");

  // Lengths below 2 leave the data alone; for N = 1 that already is the DFT.
  for (int n : {-3, 0, 1}) {
    float r = 7.0f, i = -2.0f;
    Complex_FFT(&r, &i, 1, n);
    EXPECT_EQ(7.0f, r) << n;
    EXPECT_EQ(-2.0f, i) << n;
  }
}

TEST_P(FFTPaths, RealFFTResultsDoNotDependOnWhichLengthsRanBefore) {
  // More distinct lengths than the engine keeps tables for, forwards and then backwards.
  const std::vector<std::size_t> sizes = {12, 100, 1536, 3, 768, 1000, 250, 7, 48, 6, 31, 512};
  std::vector<std::vector<TFFTComplex>> first;
  for (std::size_t n : sizes) {
    std::vector<TFFTComplex> spectrum(n);
    Real_FFT(Random_Samples(n, 7), spectrum);
    first.push_back(spectrum);
  }
  // The same seed 7 gives equal inputs, so results must match bit for bit even after a length's
  // tables are rebuilt in reverse order.
  for (std::size_t i = sizes.size(); i-- > 0;) {
    std::vector<TFFTComplex> spectrum(sizes[i]);
    Real_FFT(Random_Samples(sizes[i], 7), spectrum);
    for (std::size_t k = 0; k < sizes[i]; ++k) {
      ASSERT_EQ(first[i][k].real, spectrum[k].real) << sizes[i] << " " << k;
      ASSERT_EQ(first[i][k].imag, spectrum[k].imag) << sizes[i] << " " << k;
    }
  }
}

TEST_P(FFTPaths, RepeatedTransformsDoNotAllocate) {
  const double hamming[] = {0.54, 0.46};
  const std::vector<std::size_t> sizes = {512, 1536, 101, 64};
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<TFFTComplex>> spectra;
  for (std::size_t n : sizes) {
    inputs.push_back(Random_Samples(n, 11));
    spectra.emplace_back(n);
  }
  std::vector<float> re = Random_Samples(256, 12), im = Random_Samples(256, 13);
  auto run_all = [&] {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      Apply_Cosine_Window(inputs[i], hamming);
      Real_FFT(inputs[i], spectra[i]);
    }
    Complex_FFT(re.data(), im.data(), 1, 256);
  };
  run_all();  // builds the tables and work arrays
  // Without active counting both readings would be equal anyway, and the check below would prove
  // nothing.
  ASSERT_TRUE(testing::Allocations_Are_Counted());
  const long before = testing::Allocations();
  for (int round = 0; round < 3; ++round) run_all();
  EXPECT_EQ(before, testing::Allocations());
}

// The strongest of bins 1..N/2 as the per-sector statistic picks it: strictly greater wins,
// so ties keep the lower index and an all-zero spectrum gives 0.
std::size_t Strongest_Bin(const std::vector<TFFTComplex>& spectrum) {
  std::size_t best = 0;
  double best_magnitude = 0.0;
  for (std::size_t k = 1; k <= spectrum.size() / 2; ++k) {
    const double magnitude = std::hypot(spectrum[k].real, spectrum[k].imag);
    if (magnitude > best_magnitude) {
      best = k;
      best_magnitude = magnitude;
    }
  }
  return best;
}

struct TPatternCase {
  const char* name;
  std::vector<float> period;  // repeated to fill the series
  std::size_t n;
  std::vector<std::size_t> nonzero;  // bins allowed to be non-zero; all others exactly 0
  // Expected Strongest_Bin result, which looks only at bins 1..N/2.
  std::size_t strongest;
};

TEST_P(FFTPaths, RealFFTBinsThatMustVanishAreExactlyZero) {
  // For the pattern 0 1 1 0 at N = 512, only multiples of 128 can be non-zero. Bin 256 also
  // vanishes, since 0 − 1 + 1 − 0 = 0. Bin 384 mirrors 128, so 128 is the strongest in 1..256.
  const TPatternCase cases[] = {
      {"zero sector", {0}, 512, {}, 0},
      {"constant sector", {255}, 512, {0}, 0},
      {"constant, Bluestein length", {0.25f}, 1536, {0}, 0},
      {"constant, odd length", {3}, 101, {0}, 0},
      {"constant, short odd length", {-1}, 3, {0}, 0},
      {"zeros, odd length", {0}, 7, {}, 0},
      {"alternating 0 and 255", {0, 255}, 512, {0, 256}, 256},
      {"alternating, Bluestein length", {0, 1}, 1536, {0, 768}, 768},
      {"pattern 0 1 1 0", {0, 1, 1, 0}, 512, {0, 128, 384}, 128},
      {"pattern 00 FF FF 00", {0, 255, 255, 0}, 512, {0, 128, 384}, 128},
  };
  for (const TPatternCase& c : cases) {
    std::vector<float> x(c.n);
    for (std::size_t j = 0; j < c.n; ++j) x[j] = c.period[j % c.period.size()];
    std::vector<TFFTComplex> spectrum(c.n);
    Real_FFT(x, spectrum);
    for (std::size_t k = 0; k < c.n; ++k) {
      if (std::find(c.nonzero.begin(), c.nonzero.end(), k) != c.nonzero.end()) {
        EXPECT_GT(std::hypot(spectrum[k].real, spectrum[k].imag), 0.0) << c.name << " bin " << k;
      } else {
        ASSERT_EQ(0.0f, spectrum[k].real) << c.name << " bin " << k;
        ASSERT_EQ(0.0f, spectrum[k].imag) << c.name << " bin " << k;
      }
    }
    double sum = 0.0;
    for (float v : x) sum += v;
    // Bin 0 is the sum of the samples, compared exactly; 512 × 255 = 130,560 is exact in float.
    EXPECT_EQ(static_cast<float>(sum), spectrum[0].real) << c.name;
    EXPECT_EQ(c.strongest, Strongest_Bin(spectrum)) << c.name;
  }
}

TEST(RealFFT, ShortSpectrumFailsAnAssertionAndLongerOnesKeepTheirTail) {
  const std::vector<float> x = Random_Samples(16, 3);
  std::vector<TFFTComplex> short_spectrum(15, TFFTComplex{9.0f, 9.0f});
  // A 15-bin spectrum for 16 samples must throw EAssertionFailed, and bin 0 still holding 9 shows
  // nothing was written first.
  try {
    Real_FFT(x, short_spectrum);
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("FFT: spectrum array too short (fft, line "));
  }
  EXPECT_EQ(9.0f, short_spectrum[0].real) << "must fail before writing";

  std::vector<TFFTComplex> long_spectrum(20, TFFTComplex{9.0f, 9.0f});
  // Bins past N keep their old values.
  Real_FFT(x, long_spectrum);
  for (std::size_t k = 16; k < 20; ++k) EXPECT_EQ(9.0f, long_spectrum[k].real) << k;

  std::vector<TFFTComplex> untouched(2, TFFTComplex{9.0f, 9.0f});
  // An empty input writes nothing. A single sample becomes bin 0 with a zero imaginary part and
  // leaves bin 1 alone.
  Real_FFT(std::span<const float>(), untouched);
  EXPECT_EQ(9.0f, untouched[0].real);
  const float one = -2.5f;
  Real_FFT(std::span<const float>(&one, 1), untouched);
  EXPECT_EQ(-2.5f, untouched[0].real);
  EXPECT_EQ(0.0f, untouched[0].imag);
  EXPECT_EQ(9.0f, untouched[1].real);
}

TEST(RealFFT, FindsASineOfSixteenSamplePeriodInABluesteinLength) {
  // The hover strip's case: 1536 samples, period 16, bin 1536 / 16 = 96.
  const std::size_t n = 1536;
  std::vector<float> x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = static_cast<float>(std::sin(2 * M_PI * j / 16.0));
  std::vector<TFFTComplex> spectrum(n);
  Real_FFT(x, spectrum);
  EXPECT_EQ(96u, Strongest_Bin(spectrum));
  // 1536 samples hold 96 whole periods, so a unit sine puts magnitude N/2 = 768 into bin 96 and
  // its mirror 1440.
  EXPECT_NEAR(n / 2.0, std::hypot(spectrum[96].real, spectrum[96].imag), 1e-3);
}

struct TWindowCase {
  std::vector<double> coefficients;
  std::size_t n;
};

TEST(CosineWindow, WeighsEachSampleByTheCosineSumAboutTheCentre) {
  const TWindowCase cases[] = {
      {{0.54, 0.46}, 1},       {{0.54, 0.46}, 2},    {{0.54, 0.46}, 5},
      {{0.54, 0.46}, 8},       {{0.54, 0.46}, 1001}, {{0.42, 0.5, 0.08}, 9},
      {{0.42, 0.5, 0.08}, 12}, {{1.0}, 6},           {{}, 4},
  };
  for (const TWindowCase& c : cases) {
    const std::vector<float> original = Random_Samples(c.n, static_cast<unsigned>(c.n) + 5);
    std::vector<float> x = original;
    const TWindowGains gains = Apply_Cosine_Window(x, c.coefficients);
    const double centre = (static_cast<double>(c.n) - 1) / 2;
    for (std::size_t i = 0; i < c.n; ++i) {
      // The weight is Σ a_m cos(mθ) with θ = 2π(i − (N−1)/2)/N, so θ is 0 at the centre. An empty
      // coefficient list gives weight 0 and zeroes every sample.
      const double theta = 2 * M_PI * (static_cast<double>(i) - centre) / static_cast<double>(c.n);
      double w = 0.0;
      for (std::size_t m = 0; m < c.coefficients.size(); ++m)
        w += c.coefficients[m] * std::cos(static_cast<double>(m) * theta);
      EXPECT_NEAR(original[i] * w, x[i], 1e-6) << "N=" << c.n << " i=" << i;
    }
    // The coherent gain is a0, and the power gain is a0² + Σ a_m²/2 for m ≥ 1; for Hamming that is
    // 0.2916 + 0.1058 = 0.3974.
    double a0 = c.coefficients.empty() ? 0.0 : c.coefficients[0];
    double power = a0 * a0;
    for (std::size_t m = 1; m < c.coefficients.size(); ++m)
      power += c.coefficients[m] * c.coefficients[m] / 2;
    EXPECT_DOUBLE_EQ(a0, gains.Coherent) << c.n;
    EXPECT_DOUBLE_EQ(power, gains.Power) << c.n;
  }
}

TEST(CosineWindow, HammingIsOneAtAnOddCentreAndNearPointZeroEightAtTheEnds) {
  const double hamming[] = {0.54, 0.46};
  for (std::size_t n : {5u, 511u, 512u, 1536u}) {
    std::vector<float> x(n, 1.0f);
    const TWindowGains gains = Apply_Cosine_Window(x, hamming);
    EXPECT_DOUBLE_EQ(0.54, gains.Coherent);
    EXPECT_DOUBLE_EQ(0.54 * 0.54 + 0.46 * 0.46 / 2, gains.Power);
    if (n % 2 == 1) {
      // For odd N the centre sample has θ = 0, so its weight is 0.54 + 0.46 = 1.
      EXPECT_EQ(1.0f, x[n / 2]) << n;
    }
    // At i = 0, θ = −π + π/N, so the weight is 0.54 − 0.46·cos(π/N), a little above 0.08; for N =
    // 512 it is within 1e-4 of 0.08.
    const float end = static_cast<float>(0.54 - 0.46 * std::cos(M_PI / static_cast<double>(n)));
    EXPECT_FLOAT_EQ(end, x[0]) << n;
    if (n > 500) {
      EXPECT_NEAR(0.08, x[0], 1e-4) << n;
    }
    // Samples i and N−1−i have opposite θ, hence equal cosines, so the window must be symmetric
    // exactly.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(x[i], x[n - 1 - i]) << n << " " << i;
  }
}

}  // namespace
}  // namespace quarvel
