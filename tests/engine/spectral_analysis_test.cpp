// The spectral analysis of the map handler: the run of view values from a sector, its spectrum
// and the candidate periods the hover strip shows, over drives whose values are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "engine/colors.h"
#include "engine/pb_hdl.h"
#include "engine/spectrum_view.h"
#include "engine/xy_list.h"
#include "fixtures/allocation_counter.h"
#include "fixtures/options_scope.h"
#include "foundation/program_options.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

// A drive of Count sectors, sector s filled with the byte Byte(s); in view 3 (mean value) its
// cells follow Byte.
template <class F>
std::vector<uint8_t> Drive_Bytes(int64_t Count, F Byte) {
  std::vector<uint8_t> bytes(static_cast<size_t>(Count) * kSectorSize);
  for (int64_t s = 0; s < Count; ++s)
    std::fill_n(bytes.begin() + s * kSectorSize, kSectorSize, Byte(s));
  return bytes;
}

uint8_t Sine_Byte(int64_t s, double Period) {
  return static_cast<uint8_t>(std::lround(128 + 100 * std::sin(2 * std::numbers::pi * s / Period)));
}

// Records what the handler shows in the chart window.
struct TRecordingView : TSpectrumView {
  void Show_Spectrum(std::span<const TFFTComplex> Spectrum, int64_t Sec) override {
    Bins.assign(Spectrum.begin(), Spectrum.end());
    Secs.push_back(Sec);
  }
  std::vector<TFFTComplex> Bins;
  std::vector<int64_t> Secs;
};

// Sets the sample length for a test and puts the settings back.
struct TSampleRate : TOptionsScope {
  explicit TSampleRate(int32_t Rate) { Program_Options().SampleRate = Rate; }
};

// A handler in view 3 over Bytes.
struct TAnalysisRig : TMapRig {
  explicit TAnalysisRig(std::vector<uint8_t> Bytes) : Drive(std::move(Bytes)) {
    Handler.Set_View(vwMean);
    Handler.Set_Drive(&Drive);
  }
  TMemoryDrive Drive;
};

TEST(SpectralAnalysis, SampleLengthOfTheSetting) {
  struct TCase {
    int32_t setting, length;
  } cases[] = {{INT_MIN, 512},
               {-7, 512},
               {0, 512},
               {1, 1},
               {1536, 1536},
               {1 << 20, 1 << 20},
               {(1 << 20) + 1, 1 << 20},
               {INT_MAX, 1 << 20}};
  for (const TCase& c : cases) EXPECT_EQ(c.length, Effective_Sample_Length(c.setting)) << c.setting;
}

TEST(SpectralAnalysis, CandidatePeriodsOverSyntheticDrives) {
  const std::vector<float> periods_1536 = {192, 96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
  const std::vector<float> periods_512 = {64, 32, 16, 8, 4, 2};
  struct TCase {
    const char* name;
    bool sine;  // a sine of period 16, else one value everywhere
    int32_t rate;
    std::vector<float> periods;  // in the order the list holds them
    float strongest;             // 0: every magnitude about 0
  } cases[] = {
      {"constant values", false, 1536, periods_1536, 0},
      {"sine of period 16", true, 1536, periods_1536, 16},
      {"built-in default length", true, 512, periods_512, 16},
      {"no multiple of 8 divides 100", true, 100, {}, 0},
      {"length 0 reads as the default", true, 0, periods_512, 16},
      {"negative length reads as the default", true, -1536, periods_512, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAnalysisRig rig(
        Drive_Bytes(4000, [&](int64_t s) { return c.sine ? Sine_Byte(s, 16) : uint8_t{0x5A}; }));
    TSampleRate rate(c.rate);
    const std::unique_ptr<TXYList> list = rig.Handler.FFT_This(false, 100);
    ASSERT_NE(list, nullptr);
    std::vector<float> periods;
    float largest = 0;
    for (int i = 0; i < list->Count(); ++i) {
      periods.push_back(list->X(i));
      largest = std::max(largest, list->Y(i));
    }
    EXPECT_EQ(c.periods, periods);
    if (c.strongest == 0) {
      EXPECT_LT(largest, 1e-4f);
    } else {
      list->Sort_By_Y_Descending();
      EXPECT_EQ(c.strongest, list->X(0));
      // The sine stands far above everything else.
      EXPECT_GT(list->Y(0), 10 * list->Y(1));
    }
  }
}

// The bins handed to the chart are the unscaled transform of the mean-free, windowed samples
// (c - 1) / 254, sectors past the end of the drive counting as -1/254; an odd length is
// transformed as it is.
TEST(SpectralAnalysis, TheChartGetsTheTransformOfTheWindowedRun) {
  struct TCase {
    int32_t rate;
    int64_t sec;
  } cases[] = {{1001, 0}, {200, 250}, {64, 290}};
  const int64_t kSectors = 300;
  const auto byte = [](int64_t s) { return static_cast<uint8_t>(Sine_Byte(s, 7) ^ (s * 13 % 5)); };
  for (const TCase& c : cases) {
    SCOPED_TRACE("N = " + std::to_string(c.rate) + ", from " + std::to_string(c.sec));
    TAnalysisRig rig(Drive_Bytes(kSectors, byte));
    TRecordingView view;
    rig.Handler.Set_Spectrum_View(&view);
    TSampleRate rate(c.rate);
    EXPECT_EQ(nullptr, rig.Handler.FFT_This(true, c.sec));
    ASSERT_EQ(std::vector<int64_t>{c.sec}, view.Secs);
    ASSERT_EQ(static_cast<size_t>(c.rate), view.Bins.size());

    const int n = c.rate;
    std::vector<double> x(static_cast<size_t>(n));
    double mean = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t s = c.sec + i;
      std::vector<uint8_t> sector(kSectorSize, s < kSectors ? byte(s) : 0);
      const int cell = s < kSectors ? View_Value_Of_Buffer(vwMean, sector.data()) : 0;
      x[static_cast<size_t>(i)] = (cell - 1) / 254.0;
      mean += x[static_cast<size_t>(i)] / n;
    }
    double largest = 0;
    std::vector<double> expected(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum;
      for (int i = 0; i < n; ++i) {
        const double w = 0.54 + 0.46 * std::cos(2 * std::numbers::pi * (i - (n - 1) / 2.0) / n);
        sum += (x[static_cast<size_t>(i)] - mean) * w *
               std::polar(1.0, -2 * std::numbers::pi * double(i) * k / n);
      }
      expected[static_cast<size_t>(k)] = std::abs(sum);
      largest = std::max(largest, std::abs(sum));
    }
    for (int k = 0; k < n; ++k)
      ASSERT_NEAR(expected[static_cast<size_t>(k)],
                  Bin_Magnitude(view.Bins[static_cast<size_t>(k)]), 1e-4 * largest)
          << "bin " << k;
  }
}

TEST(SpectralAnalysis, NothingIsSampledWithoutADataSource) {
  TMapRig rig;
  TRecordingView view;
  rig.Handler.Set_Spectrum_View(&view);
  EXPECT_EQ(nullptr, rig.Handler.FFT_This(false, 0));
  EXPECT_EQ(nullptr, rig.Handler.FFT_This(true, 0));
  TXYList list;
  list.AddXY(1, 2);
  EXPECT_FALSE(rig.Handler.FFT_Candidates(0, list));
  EXPECT_EQ(0, list.Count());
  EXPECT_TRUE(view.Secs.empty());

  // With a drive but no chart window installed the analysis runs and shows nowhere.
  TAnalysisRig with_drive(Drive_Bytes(10, [](int64_t s) { return uint8_t(s); }));
  EXPECT_EQ(nullptr, with_drive.Handler.FFT_This(true, 0));
  // A sector before the drive, as the window's "none" (-1), samples as unreadable.
  with_drive.Handler.Set_Spectrum_View(&view);
  EXPECT_EQ(nullptr, with_drive.Handler.FFT_This(true, -1));
  EXPECT_EQ(std::vector<int64_t>{-1}, view.Secs);
  // A run that would pass the largest sector number stops asking there: all unreadable.
  EXPECT_EQ(nullptr, with_drive.Handler.FFT_This(true, INT64_MAX - 10));
  ASSERT_EQ(512u, view.Bins.size());
  for (const TFFTComplex& bin : view.Bins) EXPECT_EQ(0.0, Bin_Magnitude(bin));
}

TEST(SpectralAnalysis, SamplingSectorsAlreadyEvaluatedAllocatesNothing) {
  ASSERT_TRUE(Allocations_Are_Counted());
  TAnalysisRig rig(Drive_Bytes(5000, [](int64_t s) { return Sine_Byte(s, 12); }));
  TSampleRate rate(1536);
  TXYList list;
  ASSERT_TRUE(rig.Handler.FFT_Candidates(1000, list));  // evaluates the run, sizes the arrays
  ASSERT_TRUE(rig.Handler.FFT_Candidates(1200, list));
  const long before = Allocations();
  for (int64_t sec = 1000; sec <= 1200; sec += 50)
    ASSERT_TRUE(rig.Handler.FFT_Candidates(sec, list));
  EXPECT_EQ(before, Allocations());
  EXPECT_EQ(13, list.Count());
  list.Sort_By_Y_Descending();
  EXPECT_EQ(12.0f, list.X(0));
}

TEST(XYList, PairsAreSinglePrecisionAndSortByYWithTheLongerPeriodFirst) {
  TXYList list;
  list.AddXY(0.1, 1.0 / 3.0);
  EXPECT_EQ(0.1f, list.X(0));
  EXPECT_EQ(static_cast<float>(1.0 / 3.0), list.Y(0));
  list.Reset();
  EXPECT_EQ(0, list.Count());
  const int room = list.Capacity();
  for (auto [x, y] : {std::pair{2.0, 5.0}, {8.0, 1.0}, {4.0, 5.0}, {3.0, 7.0}, {6.0, 1.0}})
    list.AddXY(x, y);
  list.Sort_By_Y_Descending();
  std::vector<std::pair<float, float>> sorted;
  for (int i = 0; i < list.Count(); ++i) sorted.emplace_back(list.X(i), list.Y(i));
  EXPECT_EQ((std::vector<std::pair<float, float>>{{3, 7}, {4, 5}, {2, 5}, {8, 1}, {6, 1}}), sorted);
  EXPECT_GE(list.Capacity(), room);
  EXPECT_STREQ("TXYList", list.ClassName());
}

}  // namespace
}  // namespace quarvel::testing
