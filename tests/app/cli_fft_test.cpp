// quarvel-cli fft: the candidate periods of a run and its whole magnitude curve, as a script
// reads them, against the same analysis run in this process.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "engine/spectrum_sampler.h"
#include "engine/xy_list.h"
#include "fixtures/cli_runner.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"

namespace quarvel {
namespace {

using testing::Run_Cli;
using testing::TCliRun;

constexpr int64_t kSectors = 4000;

// Sector s filled with one byte that follows a sine of period 16 sectors, with a weaker one of
// period 6 on top: in view 3 (mean value) the run has two periods of different strength.
std::vector<uint8_t> Image_Bytes() {
  std::vector<uint8_t> bytes(static_cast<size_t>(kSectors) * kSectorSize);
  for (int64_t s = 0; s < kSectors; ++s) {
    const double v = 128 + 90 * std::sin(2 * std::numbers::pi * s / 16) +
                     30 * std::sin(2 * std::numbers::pi * s / 6);
    std::fill_n(bytes.begin() + s * kSectorSize, kSectorSize, static_cast<uint8_t>(std::lround(v)));
  }
  return bytes;
}

struct TPair {
  float period, magnitude;
  bool operator==(const TPair&) const = default;
};

class CliFFT : public ::testing::Test {
 protected:
  CliFFT() : fImage(Folder / "sine.img") { testing::Write_File(fImage, Image_Bytes()); }

  TCliRun Fft(const std::string& Arguments) { return Run_Cli("fft " + fImage + " " + Arguments); }

  // The candidates of the analysis run here over the same bytes, strongest first.
  static std::vector<TPair> Expected(int64_t Sector, int32_t N) {
    TMemoryDrive drive(Image_Bytes());
    TColors colors(&drive, kViewCount);
    TSpectrumSampler sampler;
    TXYList list;
    Spectrum_Candidates(sampler.Sample(colors, vwMean, Sector, N), list);
    list.Sort_By_Y_Descending();
    std::vector<TPair> pairs;
    for (int i = 0; i < list.Count(); ++i) pairs.push_back({list.X(i), list.Y(i)});
    return pairs;
  }

  // The "period magnitude" lines of the text output.
  static std::vector<TPair> Parse(const std::string& Text) {
    std::istringstream in(Text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ("# period magnitude", line);
    std::vector<TPair> pairs;
    while (std::getline(in, line) && !line.empty()) {
      double period = 0;
      double magnitude = 0;
      std::istringstream(line) >> period >> magnitude;
      pairs.push_back({static_cast<float>(period), static_cast<float>(magnitude)});
    }
    return pairs;
  }

  testing::TTempFolder Folder;

 private:
  std::string fImage;
};

TEST_F(CliFFT, PrintsTheCandidatesStrongestFirstAsTheWindowRanksThem) {
  struct TCase {
    std::string args;
    int64_t sector;
    int32_t n;
    size_t count;
    float strongest;
  } cases[] = {
      {"100 --view 3 --samples 1536", 100, 1536, 13, 16},
      {"100 --view 3", 100, 512, 6, 16},  // the built-in default length
      // 16 sectors is no candidate of 96 (bin 6), the weaker period 6 is (bin 16).
      {"7 --view 3 --samples 96", 7, 96, 5, 6},
      {"0 --view 3 --samples 100", 0, 100, 0, 0},
      // Past the end of the image the run goes on with unreadable sectors.
      {"3800 --view 3 --samples 512", 3800, 512, 6, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    const TCliRun run = Fft(c.args);
    ASSERT_EQ(0, run.status) << run.err;
    const std::vector<TPair> printed = Parse(run.out);
    ASSERT_EQ(c.count, printed.size());
    // Nine digits: every value reads back as the single-precision value computed here.
    EXPECT_EQ(Expected(c.sector, c.n), printed);
    if (c.count > 0) {
      EXPECT_EQ(c.strongest, printed.front().period);
    }
  }
}

TEST_F(CliFFT, JsonHoldsTheCandidatesAndWithAllEveryBin) {
  const TCliRun run = Fft("100 --view 3 --samples 1536 --json --all");
  ASSERT_EQ(0, run.status) << run.err;
  const auto out = nlohmann::json::parse(run.out);
  EXPECT_EQ(100, out["sector"]);
  EXPECT_EQ(3, out["view"]);
  EXPECT_EQ(1536, out["samples"]);
  const std::vector<TPair> expected = Expected(100, 1536);
  ASSERT_EQ(expected.size(), out["candidates"].size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].period, out["candidates"][i]["period"].get<float>());
    EXPECT_EQ(expected[i].magnitude, out["candidates"][i]["magnitude"].get<float>());
  }
  // Bins 0 to N div 2; the period-16 candidate is bin 96, the period-6 one bin 256.
  const auto& magnitudes = out["magnitudes"];
  ASSERT_EQ(769u, magnitudes.size());
  EXPECT_NEAR(out["candidates"][0]["magnitude"].get<double>(), magnitudes[96].get<double>(), 1e-3);
  EXPECT_EQ(6.0f, out["candidates"][1]["period"].get<float>());

  const TCliRun none = Fft("0 --view 3 --samples 100 --json");
  ASSERT_EQ(0, none.status) << none.err;
  const auto empty = nlohmann::json::parse(none.out);
  EXPECT_TRUE(empty["candidates"].empty());
  EXPECT_FALSE(empty.contains("magnitudes"));

  // Text with --all: the candidates, a blank line, then one line per bin.
  const TCliRun text = Fft("0 --view 3 --samples 64 --all");
  ASSERT_EQ(0, text.status) << text.err;
  EXPECT_NE(std::string::npos, text.out.find("\n\n# bin magnitude\n0 "));
  EXPECT_NE(std::string::npos, text.out.find("\n32 "));
  EXPECT_EQ(std::string::npos, text.out.find("\n33 "));
}

TEST_F(CliFFT, RefusesWhatItCannotAnalyse) {
  struct TCase {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"100", 2, "--view is required"},
      {"100 --view 5", 2, "--view must be 0 to 4"},
      {"100 --view 3 --samples 0", 2, "--samples must be 1 to 1048576"},
      {"100 --view 3 --samples 1048577", 2, "--samples must be 1 to 1048576"},
      {"abc --view 3", 2, "SECTOR must be a whole number, not 'abc'"},
      {"--view 3", 2, "fft expects IMAGE and SECTOR"},
      {"4000 --view 3", 1, "sector 4000 lies past the last sector 3999"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    const TCliRun run = Fft(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace quarvel
