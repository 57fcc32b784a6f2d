#include "engine/sector_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/sector_classifier.h"
#include "engine/sector_kernels.h"
#include "fft/fft.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using Sector = std::vector<uint8_t>;

Sector Filled(uint8_t value) {
  return Sector(kSectorSize, value);
}

Sector Pattern(std::initializer_list<uint8_t> period) {
  Sector s(kSectorSize);
  const std::vector<uint8_t> p(period);
  for (size_t i = 0; i < s.size(); ++i) s[i] = p[i % p.size()];
  return s;
}

Sector Random_Sector(std::mt19937& rng) {
  Sector s(kSectorSize);
  for (auto& b : s) b = static_cast<uint8_t>(rng());
  return s;
}

Sector Every_Value_Twice() {
  Sector s(kSectorSize);
  for (int i = 0; i < kSectorSize; ++i) s[i] = static_cast<uint8_t>(i / 2);
  return s;
}

struct CellCase {
  const char* name;
  Sector sector;
  int view;
  int cell;
};

TEST(SectorStatistics, CellsOfCharacteristicSectors) {
  const CellCase cases[] = {
      {"zero entropy", Filled(0), vwEntropy, 1},
      {"zero mean", Filled(0), vwMean, 1},
      {"zero frequency", Filled(0), vwDominantFrequency, 1},
      {"constant frequency", Filled(0x5A), vwDominantFrequency, 1},
      {"every value twice", Every_Value_Twice(), vwEntropy, 255},
      {"two values", Pattern({1, 2}), vwEntropy, 32},  // 1/8 of the full entropy
      {"all FF mean", Filled(0xFF), vwMean, 255},
      {"half mean", Pattern({0, 0xFF}), vwMean, 128},
      {"alternating", Pattern({0x00, 0xFF}), vwDominantFrequency, 255},
      {"period four", Pattern({0x00, 0xFF, 0xFF, 0x00}), vwDominantFrequency, 128},
      {"period eight", Pattern({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), vwDominantFrequency, 64},
      {"view 1 needs two sectors", Filled(7), vwEntropyDiff, 0},
      {"unknown view", Filled(7), 5, 0},
      {"negative view", Filled(7), -1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.cell, View_Value_Of_Buffer(c.view, c.sector.data())) << c.name;
}

TEST(SectorStatistics, EqualStrongestBinsKeepTheLowerIndex) {
  // Bytes 0, FF, 0, 0 repeated: bins 128 and 256 both have magnitude 128.
  const Sector s = Pattern({0x00, 0xFF, 0x00, 0x00});
  EXPECT_DOUBLE_EQ(0.5, Peak_Frequency_Of_Buffer(s.data(), kSectorSize));
}

TEST(SectorStatistics, DataTypeCellsOfEveryClass) {
  const int expected[] = {1, 1, 51, 77, 155, 155, 102, 194, 204};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(expected[c], Cell_Of_Value(Data_Type_Value(c))) << c;
  EXPECT_THROW(Data_Type_Value(9), ERangeError);
  EXPECT_THROW(Data_Type_Value(-1), ERangeError);
}

TEST(SectorStatistics, CellRuleChecksInsteadOfWrapping) {
  EXPECT_EQ(1, Cell_Of_Value(0.0));
  EXPECT_EQ(255, Cell_Of_Value(1.0));
  EXPECT_EQ(128, Cell_Of_Value(0.5));
  EXPECT_EQ(254, Cell_Of_Value(std::nextafter(1.0, 0.0)));
  EXPECT_EQ(0, Cell_Of_Value(-1.0 / 254));
  EXPECT_THROW(Cell_Of_Value(-0.01), ERangeError);
  EXPECT_THROW(Cell_Of_Value(1.01), ERangeError);
  EXPECT_THROW(Cell_Of_Value(1e300), EIntOverflow);
  EXPECT_THROW(Cell_Of_Value(std::numeric_limits<double>::quiet_NaN()), EIntOverflow);
}

// Next to every step of the rule, where a double product can round onto the integer the
// extended one stays below (or the other way round), and at random points between.
TEST(SectorStatistics, CellRuleFollowsTheExtendedProductAtEveryStep) {
  const auto reference = [](double x) {
    return static_cast<int>(std::floor(static_cast<long double>(x) * 254.0L)) + 1;
  };
  std::vector<double> points;
  for (int k = 0; k <= 254; ++k) {
    double x = k / 254.0;
    for (int step = 0; step < 4; ++step) x = std::nextafter(x, 0.0);
    for (int step = 0; step < 9; ++step, x = std::nextafter(x, 2.0))
      if (x >= 0.0 && x <= 1.0) points.push_back(x);
  }
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 10000; ++i) points.push_back(unit(rng));
  for (const double x : points) ASSERT_EQ(reference(x), Cell_Of_Value(x)) << std::hexfloat << x;
}

TEST(SectorStatistics, EntropyDifferenceOfNeighbours) {
  const Sector random = Every_Value_Twice();
  const Sector zero = Filled(0);
  const double h_random = Entropy_Of_Buffer(random.data(), kSectorSize);
  const double h_zero = Entropy_Of_Buffer(zero.data(), kSectorSize);
  EXPECT_EQ(1, Entropy_Diff_Cell(h_random, h_random));
  EXPECT_EQ(255, Entropy_Diff_Cell(h_zero, h_random));
  EXPECT_EQ(255, Entropy_Diff_Cell(h_random, h_zero));
}

// The direct formula, term by term in ascending byte order.
double Reference_Entropy(const uint8_t* b, int n) {
  int counts[256] = {};
  for (int i = 0; i < n; ++i) ++counts[b[i]];
  double s = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    const double p = static_cast<double>(counts[v]) / n;
    s += p * std::log2(p);
  }
  return -s / 8;
}

TEST(SectorStatistics, EntropyEqualsTheDirectFormulaBitForBit) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    Sector s = Random_Sector(rng);
    // Vary the spread of values so runs and small alphabets are covered too.
    const int alphabet = 1 + round % 64;
    if (round % 2)
      for (auto& b : s) b = static_cast<uint8_t>(b % alphabet);
    EXPECT_EQ(Reference_Entropy(s.data(), kSectorSize), Entropy_Of_Buffer(s.data(), kSectorSize));
    const int n = 1 + static_cast<int>(rng() % kSectorSize);  // odd lengths take the slow path
    EXPECT_EQ(Reference_Entropy(s.data(), n), Entropy_Of_Buffer(s.data(), n)) << n;
  }
}

TEST(SectorStatistics, MeanDividesBy512WhateverTheLength) {
  const Sector s = Filled(0xFF);
  EXPECT_DOUBLE_EQ(1.0, Mean_Of_Buffer(s.data(), kSectorSize));
  EXPECT_DOUBLE_EQ(0.5, Mean_Of_Buffer(s.data(), 256));
}

// The strongest bin by a plain double-precision DFT.
int Reference_Peak(const Sector& s, double* margin) {
  const int n = static_cast<int>(s.size());
  std::vector<double> m(n / 2 + 1);
  for (int k = 1; k <= n / 2; ++k) {
    std::complex<double> sum = 0;
    for (int j = 0; j < n; ++j)
      sum += (s[j] / 255.0) * std::polar(1.0, -2 * M_PI * static_cast<double>(j) * k / n);
    m[k] = std::abs(sum);
  }
  int best = 0;
  double best_m = 0, second = 0;
  for (int k = 1; k <= n / 2; ++k) {
    if (m[k] > best_m) {
      second = best_m;
      best_m = m[k];
      best = k;
    } else {
      second = std::max(second, m[k]);
    }
  }
  *margin = best_m - second;
  return best;
}

TEST(SectorStatistics, PeakFrequencyFindsTheStrongestBinOfRandomSectors) {
  std::mt19937 rng(777);
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    Sector s = Random_Sector(rng);
    double margin = 0;
    const int expected = Reference_Peak(s, &margin);
    if (margin < 1e-3) continue;  // too close to call in single precision
    ++compared;
    EXPECT_DOUBLE_EQ(expected / 256.0, Peak_Frequency_Of_Buffer(s.data(), kSectorSize));
  }
  EXPECT_GT(compared, 50);
}

TEST(SectorStatistics, ViewNamesAndCaptions) {
  // View 4 computes the strongest frequency and is captioned for it.
  EXPECT_STREQ("Dominant frequency", View_Caption(vwDominantFrequency));
  EXPECT_STREQ("Dom freq", View_Name(vwDominantFrequency));
  EXPECT_STREQ("Mean value", View_Caption(vwMean));
  EXPECT_STREQ("Mean", View_Name(vwMean));
  EXPECT_STREQ("", View_Name(5));
}

// The cells by the plain formulas, one step after the other, for the kernels to be held to.
struct ReferenceCells {
  double entropy;
  uint8_t cells[kViewCount];
};

ReferenceCells Reference_Cells(const uint8_t* b) {
  ReferenceCells r{};
  r.entropy = Reference_Entropy(b, kSectorSize);
  r.cells[vwEntropy] = Cell_Of_Value(r.entropy);
  r.cells[vwDataType] = Cell_Of_Value(Data_Type_Value(Classify_Sector(b)));
  uint32_t sum = 0;
  for (int i = 0; i < kSectorSize; ++i) sum += b[i];
  r.cells[vwMean] = Cell_Of_Value(sum / 512.0 / 255.0);
  float values[kSectorSize];
  for (int i = 0; i < kSectorSize; ++i) values[i] = static_cast<float>(b[i]) / 255.0f;
  TFFTComplex spectrum[kSectorSize];
  Real_FFT(values, spectrum);
  double best = 0.0;
  int best_index = 0;
  for (int k = 1; k <= kSectorSize / 2; ++k) {
    const double re = spectrum[k].real, im = spectrum[k].imag;
    const double m = std::sqrt(re * re + im * im);
    if (m > best) {
      best = m;
      best_index = k;
    }
  }
  r.cells[vwDominantFrequency] = Cell_Of_Value(best_index / 256.0);
  return r;
}

// A sector in which Levels[i].second byte values occur 2^Levels[i].first times each, the values
// drawn at random and the bytes shuffled.
Sector With_Counts(std::mt19937& rng, const std::vector<std::pair<int, int>>& levels) {
  std::vector<uint8_t> values(256);
  for (int v = 0; v < 256; ++v) values[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  std::shuffle(values.begin(), values.end(), rng);
  Sector s;
  size_t next_value = 0;
  for (const auto& [exponent, how_many] : levels)
    for (int n = 0; n < how_many; ++n, ++next_value)
      s.insert(s.end(), size_t{1} << exponent, values[next_value]);
  std::shuffle(s.begin(), s.end(), rng);
  return s;
}

// Sectors whose counts are all powers of two, c = 2^j: each term (c / 512) * log2(c / 512), and
// every sum of them, is exact in double precision, and the entropy is (4608 - J) / 4096 with J
// the sum of c * j. Every sector of one or two count levels, with its J.
struct PowerOfTwoSector {
  Sector sector;
  int j_sum;
};

std::vector<PowerOfTwoSector> Power_Of_Two_Sectors(std::mt19937& rng) {
  std::vector<PowerOfTwoSector> sectors;
  for (int x = 0; x <= 9; ++x)
    for (int y = x; y <= 9; ++y)
      for (int a = 1; a <= 256; ++a) {
        const int rest = kSectorSize - (a << x);
        if (rest < 0 || (y == x && rest != 0) || rest % (1 << y) != 0) continue;
        const int b = y == x ? 0 : rest >> y;
        if (a + b > 256) continue;
        sectors.push_back({With_Counts(rng, {{x, a}, {y, b}}), (a << x) * x + (b << y) * y});
      }
  return sectors;
}

// Those whose entropy times 254 is a positive integer, the edge of a cell: J = 512 modulo 2048,
// but for one value throughout (entropy 0, where no cell ends).
std::vector<Sector> Cell_Edge_Sectors(std::mt19937& rng) {
  std::vector<Sector> edges;
  for (const PowerOfTwoSector& s : Power_Of_Two_Sectors(rng))
    if (s.j_sum % 2048 == 512 && s.j_sum != 4608) edges.push_back(s.sector);
  return edges;
}

// Sectors of few byte values, which a kernel may count by comparing the bytes with each value
// instead of in a histogram: values scattered over all 256 (each quarter of the byte range,
// its first and last value included), around 48 of them; and sectors whose first 64 bytes
// hold some values and whose later 64-byte parts bring new ones, one byte or many, up to more
// than 48 values in all only in the last part.
std::vector<Sector> Few_Value_Sectors(std::mt19937& rng) {
  std::vector<Sector> sectors;
  std::vector<uint8_t> all(256);
  for (int v = 0; v < 256; ++v) all[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  const auto drawn = [&](const std::vector<uint8_t>& values) {
    Sector s(kSectorSize);
    for (auto& b : s) b = values[rng() % values.size()];
    return s;
  };
  sectors.push_back(drawn({0x00, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}));
  for (int count = 2; count <= 60; ++count) {
    std::shuffle(all.begin(), all.end(), rng);
    sectors.push_back(drawn(std::vector<uint8_t>(all.begin(), all.begin() + count)));
  }
  for (int round = 0; round < 40; ++round) {
    std::shuffle(all.begin(), all.end(), rng);
    const int first = 1 + round % 24;
    Sector s = drawn(std::vector<uint8_t>(all.begin(), all.begin() + first));
    // Part k (of 64 bytes) draws from the first `first + k * step` values, or, with step 0,
    // holds one byte of value `first + k`.
    const int step = round % 4 == 0 ? 0 : round % 8;
    for (int k = 1; k < kSectorSize / 64; ++k) {
      uint8_t* part = s.data() + 64 * k;
      if (step == 0) {
        part[rng() % 64] = all[static_cast<size_t>(first + k)];
        continue;
      }
      const auto values = static_cast<size_t>(first + k * step);
      for (int i = 0; i < 64; ++i) part[i] = all[rng() % values];
    }
    sectors.push_back(s);
  }
  return sectors;
}

// Sectors of every kind the kernels treat differently: one byte value throughout (each of the
// 256), random bytes, small alphabets (so whole runs of byte values count 0), few values
// anywhere in the byte range, text, periodic patterns (exactly zero bins and equal strongest
// bins), sparse sectors, and counts at the limits of the sub-histograms (128 equal bytes at one
// position mod 4, 255, 256, 511, 512).
std::vector<Sector> Equivalence_Sectors() {
  std::vector<Sector> sectors;
  std::mt19937 rng(20261213);
  for (int v = 0; v < 256; ++v) sectors.push_back(Filled(static_cast<uint8_t>(v)));
  for (int i = 0; i < 1500; ++i) sectors.push_back(Random_Sector(rng));
  for (int i = 0; i < 600; ++i) {
    Sector s = Random_Sector(rng);
    const int alphabet = 2 + i % 40;
    const int base = static_cast<int>(rng() % 256);
    for (auto& b : s) b = static_cast<uint8_t>(base + b % alphabet);
    sectors.push_back(s);
  }
  for (Sector& s : Few_Value_Sectors(rng)) sectors.push_back(std::move(s));
  const std::string text =
      "It was the best of times, it was the worst of times; Quarvel maps 512-byte sectors.\r\n";
  for (int i = 0; i < 100; ++i) {
    Sector s(kSectorSize);
    for (int j = 0; j < kSectorSize; ++j)
      s[j] = static_cast<uint8_t>(text[(j * (i + 1)) % text.size()]);
    sectors.push_back(s);
  }
  for (int period = 1; period <= 64; ++period) {
    for (int round = 0; round < 4; ++round) {
      Sector s(kSectorSize);
      std::vector<uint8_t> p(static_cast<size_t>(period));
      for (auto& b : p) b = static_cast<uint8_t>(round == 0 ? (rng() % 2) * 0xFF : rng());
      for (int j = 0; j < kSectorSize; ++j) s[j] = p[static_cast<size_t>(j % period)];
      sectors.push_back(s);
    }
  }
  for (int i = 0; i < 300; ++i) {
    Sector s = Filled(static_cast<uint8_t>(i % 3 == 0 ? 0 : rng()));
    for (int n = 1 + i % 5; n > 0; --n) s[rng() % kSectorSize] = static_cast<uint8_t>(rng());
    sectors.push_back(s);
  }
  for (const int count : {127, 128, 129, 255, 256, 257, 384, 511}) {
    for (int round = 0; round < 8; ++round) {
      Sector s = Random_Sector(rng);
      const auto v = static_cast<uint8_t>(rng());
      // The first `count` positions taken in the order 0, 4, 8, ... then 1, 5, ...: up to 128
      // equal bytes fall into one sub-histogram.
      for (int n = 0; n < count; ++n) s[(n % 128) * 4 + n / 128] = v;
      if (round % 2) std::shuffle(s.begin(), s.end(), rng);
      sectors.push_back(s);
    }
  }
  sectors.push_back(Every_Value_Twice());
  // Entropies on the edge of a cell (see below), each followed by a copy in another byte order:
  // equal histograms, so their difference is 0.
  for (const Sector& s : Cell_Edge_Sectors(rng)) {
    sectors.push_back(s);
    Sector shuffled = s;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    sectors.push_back(shuffled);
  }
  return sectors;
}

// Every combination of the wide and the baseline code of these kernels and of the transform
// (whose bins the reference takes from the same transform).
TEST(SectorStatistics, KernelsGiveTheCellsOfThePlainFormulas) {
  const std::vector<Sector> sectors = Equivalence_Sectors();
  for (const int mode : {0, 1, 2, 3}) {
    const bool baseline = mode & 1;
    Use_Portable_FFT_Kernels(mode & 2);
    Use_Baseline_Sector_Kernels(false);
    std::vector<ReferenceCells> expected;
    for (const Sector& s : sectors) expected.push_back(Reference_Cells(s.data()));
    Use_Baseline_Sector_Kernels(baseline);
    for (size_t i = 0; i < sectors.size(); ++i) {
      const uint8_t* b = sectors[i].data();
      const double entropy = Entropy_Of_Buffer(b, kSectorSize);
      // Bit for bit: view 1 subtracts the entropies of neighbours before rounding to a cell.
      ASSERT_EQ(std::bit_cast<uint64_t>(expected[i].entropy), std::bit_cast<uint64_t>(entropy))
          << "sector " << i << " mode " << mode;
      for (const int view : {vwEntropy, vwDataType, vwMean, vwDominantFrequency})
        ASSERT_EQ(expected[i].cells[view], View_Value_Of_Buffer(view, b))
            << "sector " << i << " view " << view << " mode " << mode;
      const size_t next = (i + 1) % sectors.size();
      const uint8_t expected_diff =
          Cell_Of_Value(std::fabs(expected[i].entropy - expected[next].entropy));
      ASSERT_EQ(expected_diff,
                Entropy_Diff_Cell(entropy, Entropy_Of_Buffer(sectors[next].data(), kSectorSize)))
          << "sector " << i;
      // The estimates the cells of views 0 and 1 are found from.
      const TSectorEntropy estimate = Estimate_Sector_Entropy(b);
      ASSERT_LE(std::fabs(estimate.Estimate - expected[i].entropy), kEntropyEstimateError)
          << "sector " << i << " mode " << mode;
      ASSERT_EQ(expected[i].cells[vwEntropy], Entropy_Cell(estimate))
          << "sector " << i << " mode " << mode;
      ASSERT_EQ(expected_diff,
                Entropy_Diff_Cell(estimate, Estimate_Sector_Entropy(sectors[next].data())))
          << "sector " << i << " mode " << mode;
    }
  }
  Use_Portable_FFT_Kernels(false);
  Use_Baseline_Sector_Kernels(false);
}

// Estimates anywhere within the bound of the exact entropies, where the entropy or the
// difference of two lies on the edge of a cell: the cells are those of the exact entropies,
// found again from the bytes. Taken at its word, an estimate a little below an edge would give
// the cell below. Away from the edges the estimate decides alone.
TEST(SectorStatistics, EntropyCellsOnTheEdgeOfACellComeFromTheExactEntropies) {
  const auto nudged = [](double x) {
    return std::vector<double>{x - kEntropyEstimateError, std::nextafter(x, 0.0), x,
                               std::nextafter(x, 2.0), x + kEntropyEstimateError};
  };
  const auto on_edge = [](double x) {
    const long double scaled = static_cast<long double>(x) * 254.0L;
    return scaled == std::floor(scaled);
  };
  std::mt19937 rng(4096);
  const std::vector<Sector> edges = Cell_Edge_Sectors(rng);
  ASSERT_GE(edges.size(), 4u);
  for (const Sector& s : edges) {
    const double exact = Entropy_Of_Buffer(s.data(), kSectorSize);
    ASSERT_TRUE(on_edge(exact)) << exact;
    for (const double estimate : nudged(exact)) {
      const int64_t rechecks = Entropy_Cell_Rechecks();
      ASSERT_EQ(Cell_Of_Value(exact), Entropy_Cell({estimate, s.data()})) << exact;
      EXPECT_EQ(rechecks + 1, Entropy_Cell_Rechecks());
    }
    // The kernels' own estimates are exact here, so they sit on the edge.
    for (const bool baseline : {false, true}) {
      Use_Baseline_Sector_Kernels(baseline);
      const int64_t rechecks = Entropy_Cell_Rechecks();
      ASSERT_EQ(Cell_Of_Value(exact), Entropy_Cell(Estimate_Sector_Entropy(s.data())));
      EXPECT_EQ(rechecks + 1, Entropy_Cell_Rechecks());
    }
  }
  Use_Baseline_Sector_Kernels(false);
  // Pairs whose J agree modulo 2048 differ by a multiple of 1/2 in entropy, an edge of the
  // difference's cells, while neither entropy need lie on an edge.
  const std::vector<PowerOfTwoSector> all = Power_Of_Two_Sectors(rng);
  int pairs = 0;
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = a + 1; b < all.size(); b += 7) {
      if ((all[a].j_sum - all[b].j_sum) % 2048 != 0 || all[a].j_sum == all[b].j_sum) continue;
      const double first = Entropy_Of_Buffer(all[a].sector.data(), kSectorSize);
      const double second = Entropy_Of_Buffer(all[b].sector.data(), kSectorSize);
      ASSERT_TRUE(on_edge(std::fabs(first - second)));
      for (const double shift : {-kEntropyEstimateError, 0.0, kEntropyEstimateError}) {
        const int64_t rechecks = Entropy_Cell_Rechecks();
        ASSERT_EQ(Entropy_Diff_Cell(first, second),
                  Entropy_Diff_Cell({first + shift, all[a].sector.data()},
                                    {second - shift, all[b].sector.data()}))
            << first << " " << second;
        EXPECT_EQ(rechecks + 1, Entropy_Cell_Rechecks());
      }
      ++pairs;
    }
  EXPECT_GE(pairs, 10);
  // Random sectors and their neighbours lie far from every edge.
  for (int i = 0; i < 50; ++i) {
    const Sector s = Random_Sector(rng), t = Random_Sector(rng);
    const double first = Entropy_Of_Buffer(s.data(), kSectorSize);
    const double second = Entropy_Of_Buffer(t.data(), kSectorSize);
    const int64_t rechecks = Entropy_Cell_Rechecks();
    for (const double estimate : nudged(first)) {
      ASSERT_EQ(Cell_Of_Value(first), Entropy_Cell({estimate, s.data()}));
      ASSERT_EQ(Entropy_Diff_Cell(first, second),
                Entropy_Diff_Cell({estimate, s.data()}, {second, t.data()}));
    }
    EXPECT_EQ(rechecks, Entropy_Cell_Rechecks());
  }
}

TEST(SectorStatistics, SamplesAreTheNearestFloatsToEveryByteOver255) {
  uint8_t bytes[256 + 7];
  for (int i = 0; i < 256 + 7; ++i) bytes[i] = static_cast<uint8_t>(i);
  for (const bool baseline : {false, true}) {
    Use_Baseline_Sector_Kernels(baseline);
    float samples[256 + 7];
    Bytes_To_Samples(bytes, 256 + 7, samples);  // a length that leaves a tail after the vectors
    for (int i = 0; i < 256 + 7; ++i)
      ASSERT_EQ(static_cast<float>(bytes[i]) / 255.0f, samples[i]) << i << " " << baseline;
  }
  Use_Baseline_Sector_Kernels(false);
}

// Two bins a and b, |a| > |b| with the squares taken in double precision, whose squares taken in
// single precision are the other way round.
std::pair<TFFTComplex, TFFTComplex> Estimate_Order_Flipped(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.5f, 1.0f);
  const auto exact = [](TFFTComplex c) {
    return double{c.real} * c.real + double{c.imag} * c.imag;
  };
  const auto single = [](TFFTComplex c) {
    volatile float re2 = c.real * c.real, im2 = c.imag * c.imag;  // no fused multiply-add
    return re2 + im2;
  };
  for (;;) {
    const TFFTComplex a{unit(rng), unit(rng)};
    TFFTComplex b = a;
    for (int step = static_cast<int>(rng() % 4); step > 0; --step)
      b.real = std::nextafter(b.real, 2.0f);
    for (int step = static_cast<int>(rng() % 6); step > 0; --step)
      b.imag = std::nextafter(b.imag, 0.0f);
    // Scaled by 4, exactly, above every random bin of the tests.
    const auto scaled = [](TFFTComplex c) { return TFFTComplex{4 * c.real, 4 * c.imag}; };
    if (exact(a) > exact(b) && single(a) < single(b)) return {scaled(a), scaled(b)};
    if (exact(b) > exact(a) && single(b) < single(a)) return {scaled(b), scaled(a)};
  }
}

// Spectra made up to the bin: equal greatest magnitudes from different (re, im), magnitudes
// whose squares differ but whose roots round to the same double, bins so small that their
// squares leave the normal range, a greatest square that single precision ranks below another,
// lengths with bins after the last group of eight.
TEST(SectorStatistics, StrongestBinIsTheFirstOfTheGreatestRoots) {
  const auto reference = [](const std::vector<TFFTComplex>& spectrum, int last) {
    double best = 0.0;
    int index = 0;
    for (int k = 1; k <= last; ++k) {
      const double re = spectrum[k].real, im = spectrum[k].imag;
      const double m = std::sqrt(re * re + im * im);
      if (m > best) {
        best = m;
        index = k;
      }
    }
    return index;
  };
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int round = 0; round < 3000; ++round) {
    const int last = 1 + round % 300;
    std::vector<TFFTComplex> spectrum(static_cast<size_t>(last) + 1);
    for (auto& bin : spectrum) bin = {unit(rng), unit(rng)};
    const int a = 1 + static_cast<int>(rng() % last), b = 1 + static_cast<int>(rng() % last);
    if (round % 3 == 1) {
      // Equal squares from swapped parts, or a square 1 ulp of a float part greater.
      spectrum[a] = {4.0f, 3.0f};
      spectrum[b] =
          round % 2 ? TFFTComplex{3.0f, 4.0f} : TFFTComplex{std::nextafter(4.0f, 5.0f), 3.0f};
    } else if (round % 3 == 2) {
      // 2^40 and the next double after it: different squares, the same root 2^20.
      spectrum[a] = {1048576.0f, 0.0f};
      spectrum[b] = {1048576.0f, 0.015625f};
    }
    if (round % 7 == 0)
      for (auto& bin : spectrum) bin = {0.0f, 0.0f};
    if (round % 3 == 0 && last >= 16) {
      // The greatest square in double precision in one group of eight bins, while a bin of
      // another group has the greater square in single precision.
      const auto [stronger, weaker] = Estimate_Order_Flipped(rng);
      const int g = static_cast<int>(rng() % (last / 8)), h = (g + 1) % (last / 8);
      spectrum[static_cast<size_t>(1 + 8 * g + rng() % 8)] = stronger;
      spectrum[static_cast<size_t>(1 + 8 * h + rng() % 8)] = weaker;
    }
    if (round % 5 == 0) {  // rounding noise only: subnormal squares, or squares near 2^-64
      const float scale = round % 10 == 0 ? 1e-22f : 3e-10f;
      for (auto& bin : spectrum) bin = {bin.real * scale, bin.imag * scale};
    }
    for (const bool baseline : {false, true}) {
      Use_Baseline_Sector_Kernels(baseline);
      ASSERT_EQ(reference(spectrum, last), Strongest_Bin(spectrum.data(), last))
          << "round " << round << " baseline " << baseline;
    }
  }
  Use_Baseline_Sector_Kernels(false);
}

}  // namespace
}  // namespace quarvel
