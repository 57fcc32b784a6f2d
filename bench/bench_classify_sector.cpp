// Cost of classifying one sector, for the kinds of sector a drive is made of: the directory
// sector is the slowest path (every entry rated, duplicates compared), random data the most
// common one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/sector_classifier.h"

namespace {

using Sector = std::array<uint8_t, 512>;

// Fills the sector with 16 entries of 32 bytes in the FAT short-entry layout, each with a
// space-padded name such as "FILE0   " and the extension TXT.
Sector Directory_Sector() {
  Sector s{};
  for (int i = 0; i < 16; ++i) {
    uint8_t* e = &s[i * 32];
    // Nine bytes hold the eight name characters plus the terminator snprintf writes; only the
    // first eight are copied.
    char name[9];
    std::snprintf(name, sizeof name, "FILE%-4d", i);
    std::memcpy(e, name, 8);
    std::memcpy(e + 8, "TXT", 3);
    e[11] = 0x20;
    e[22] = 0x8A;  // 17:20:20
    e[23] = 0x8A;
    e[24] = 0xCF;  // 2021-06-15
    e[25] = 0x52;
    // A distinct starting cluster for each entry, so no two entries are identical.
    e[26] = static_cast<uint8_t>(10 + i);
    e[28] = 0x10;
  }
  return s;
}

// A fixed seed gives the same sector every run; taking the top byte avoids the short-period low
// bits of the sequence.
Sector Random_Sector() {
  Sector s;
  uint32_t state = 12345;
  for (auto& b : s) {
    state = state * 134775813 + 1;
    b = static_cast<uint8_t>(state >> 24);
  }
  return s;
}

Sector Text_Sector() {
  const std::string_view line = "The quick brown fox jumps over the lazy dog. ";
  Sector s;
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(line[i % line.size()]);
  return s;
}

Sector Mft_Sector() {
  Sector s{};
  std::memcpy(s.data(), "FILE\x30\x00\x03\x00", 8);
  // Bytes 24–25 give 0x01A0 = 416 bytes in use.
  s[20] = 0x38;
  s[24] = 0xA0;
  s[25] = 0x01;
  s[29] = 0x04;  // 1024 allocated
  return s;
}

// The class is checked before timing, so a sample that does not classify as expected is reported
// rather than measured.
void Run(benchmark::State& state, const Sector& sector, uint8_t expected) {
  if (quarvel::Classify_Sector(sector.data()) != expected) {
    state.SkipWithError("the sample sector is not of the class it stands for");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarvel::Classify_Sector(sector.data()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}

void BM_Classify_Directory(benchmark::State& state) {
  Run(state, Directory_Sector(), 2);
}
void BM_Classify_Zero(benchmark::State& state) {
  Run(state, Sector{}, 0);
}
void BM_Classify_Random(benchmark::State& state) {
  Run(state, Random_Sector(), 0);
}
void BM_Classify_Text(benchmark::State& state) {
  Run(state, Text_Sector(), 0);
}
void BM_Classify_Mft(benchmark::State& state) {
  Run(state, Mft_Sector(), 8);
}

BENCHMARK(BM_Classify_Directory);
BENCHMARK(BM_Classify_Zero);
BENCHMARK(BM_Classify_Random);
BENCHMARK(BM_Classify_Text);
BENCHMARK(BM_Classify_Mft);

}  // namespace
