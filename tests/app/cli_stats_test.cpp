// quarvel-cli stats: the figures of a range, checked against figures worked out from the cells
// quarvel-cli cells prints for the same sectors, and the refusals of ranges without sectors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data_type_classes.h"
#include "fixtures/cli_runner.h"
#include "fixtures/sector_builder.h"
#include "fixtures/test_files.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh 64-sector image in its own temporary folder. Folder is declared before
// Image, so it already exists when Image's path is built from it.
class CliStats : public ::testing::Test {
 protected:
  // 64 sectors: a pattern, zeros from 8 to 15, a directory start at 20, a boot signature at 30.
  void SetUp() override {
    std::vector<uint8_t> bytes = Pattern(64 * 512, 11);
    // The end bound is exclusive: bytes 8*512 up to 16*512, which is sectors 8 through 15.
    std::fill(bytes.begin() + 8 * 512, bytes.begin() + 16 * 512, 0);
    const auto dir = Dir_Sector({Dot_Entry(), DotDot_Entry(), FatEntry{}.Bytes()});
    std::copy(dir.begin(), dir.end(), bytes.begin() + 20 * 512);
    // Sector 30 is cleared first, so only its last two bytes, at offsets 510 and 511, are not
    // zero.
    std::fill(bytes.begin() + 30 * 512, bytes.begin() + 31 * 512, 0);
    bytes[30 * 512 + 510] = 0x55;
    bytes[30 * 512 + 511] = 0xAA;
    Write_File(Image, bytes);
  }

  TTempFolder Folder;
  const std::string Image = Folder / "stats.img";
};

TEST_F(CliStats, FiguresMatchTheCellsOfTheRange) {
  // The cases are the whole image, a span across the zeros and the directory, the directory sector
  // alone, and a range running past sector 63. Every figure is checked against what cells printed,
  // so the last case needs no count of its own.
  const struct { int64_t from, count; } cases[] = {{0, 64}, {5, 20}, {20, 1}, {60, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string range =
        " --from " + std::to_string(c.from) + " --count " + std::to_string(c.count);
    const TCliRun cells = Run_Cli("cells " + Image + range);
    ASSERT_EQ(0, cells.status) << cells.err;
    std::istringstream lines(cells.out);
    int64_t sector = 0, first = -1, last = -1, n = 0;
    unsigned v[5];
    double sum = 0.0;
    std::map<std::string, int64_t> classes;
    // Each cells line is a sector number followed by five view values. The first value maps 1..255
    // onto entropy 0..1 (255 gives 254/254 = 1.0). The third is the data-type class, named by the
    // hover text that stats also uses as its keys.
    while (lines >> sector >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]) {
      if (first < 0) first = sector;
      last = sector;
      ++n;
      sum += (v[0] - 1) / 254.0;
      ++classes[std::string(Data_Type_Hover_Text(static_cast<uint8_t>(v[2])))];
    }
    const TCliRun stats = Run_Cli("stats " + Image + range + " --json");
    ASSERT_EQ(0, stats.status) << stats.err;
    const auto j = nlohmann::json::parse(stats.out);
    EXPECT_EQ(j["first"], first);
    EXPECT_EQ(j["last"], last);
    EXPECT_EQ(j["sectors"], n);
    EXPECT_EQ(j["bytes"], n * 512);
    EXPECT_NEAR(j["mean_entropy"].get<double>(), sum / static_cast<double>(n), 1e-9);
    EXPECT_EQ(j["unreadable"]["sectors"], 0);
    int64_t counted = 0;
    for (const auto& [name, figures] : j["classes"].items()) {
      EXPECT_EQ(figures["sectors"], classes[name]) << name;
      EXPECT_NEAR(figures["share"].get<double>(),
                  static_cast<double>(classes[name]) / static_cast<double>(n), 1e-12);
      counted += figures["sectors"].get<int64_t>();
    }
    // Every sector falls in exactly one class, so the class counts must add up to the sector
    // count.
    EXPECT_EQ(counted, n);
  }
  // The text form carries the same figures.
  const TCliRun text = Run_Cli("stats " + Image + " --from 20 --count 1");
  EXPECT_EQ(0, text.status);
  EXPECT_NE(text.out.find("First sector: 20\nLast sector: 20\nSectors: 1 (512 B)\n"),
            std::string::npos)
      << text.out;
  // Sector 20 holds the directory sector written in SetUp, so its one class takes the whole share.
  EXPECT_NE(text.out.find("dir start: 100.0 %\n"), std::string::npos) << text.out;
}

// Empty ranges exit with status 1 and malformed arguments with status 2. --from 64 starts one past
// the last sector. No refusal may print anything on stdout.
TEST_F(CliStats, RangesWithoutSectorsAndBadArgumentsAreRefused) {
  const struct {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"stats " + Image + " --from 64", 1, "the range holds no sector"},
      {"stats " + Image + " --count 0", 1, "the range holds no sector"},
      {"stats " + Image + " --from x", 2, "--from"},
      {"stats", 2, "stats"},
      {"stats " + Image + " --jsn", 2, "unknown option '--jsn'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const TCliRun run = Run_Cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace quarvel::testing
