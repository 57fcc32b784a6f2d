// Nanoseconds per sector for each view's statistic and for all five views together, on
// random, text and zero sectors.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sector_statistics.h"

namespace {

using namespace quarvel;

enum Content { kRandom, kText, kZero };

// 64 sectors of one kind, so the loop does not run on one cached sector only.
std::vector<uint8_t> Sectors(Content content) {
  constexpr int kCount = 64;
  std::vector<uint8_t> bytes(kCount * kSectorSize, 0);
  std::mt19937 rng(42);
  const std::string text =
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.\r\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (content == kRandom) bytes[i] = static_cast<uint8_t>(rng());
    if (content == kText) bytes[i] = static_cast<uint8_t>(text[(i * 7 + i / 97) % text.size()]);
  }
  return bytes;
}

template <typename F>
void Run(benchmark::State& state, F per_sector) {
  const auto bytes = Sectors(static_cast<Content>(state.range(0)));
  const size_t count = bytes.size() / kSectorSize;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(per_sector(bytes.data() + i * kSectorSize));
    i = (i + 1) % count;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Entropy(benchmark::State& s) {
  Run(s, [](const uint8_t* b) { return Entropy_Of_Buffer(b, kSectorSize); });
}
// The view-0 cell as the map finds it: from the estimated entropy, exact only at a cell's edge.
void BM_EntropyCell(benchmark::State& s) {
  Run(s, [](const uint8_t* b) { return Entropy_Cell(Estimate_Sector_Entropy(b)); });
}
void BM_DataType(benchmark::State& s) {
  Run(s, [](const uint8_t* b) { return View_Value_Of_Buffer(vwDataType, b); });
}
void BM_Mean(benchmark::State& s) {
  Run(s, [](const uint8_t* b) { return Mean_Of_Buffer(b, kSectorSize); });
}
void BM_PeakFrequency(benchmark::State& s) {
  Run(s, [](const uint8_t* b) { return Peak_Frequency_Of_Buffer(b, kSectorSize); });
}
// Everything a sector needs for all five views: its estimated entropy serves view 0 and, with
// the next sector's, view 1; so one entropy per sector in a sweep.
void BM_AllFiveViews(benchmark::State& s) {
  TSectorEntropy previous;
  bool first = true;
  Run(s, [&](const uint8_t* b) {
    const TSectorEntropy h = Estimate_Sector_Entropy(b);
    int sum = Entropy_Cell(h) + (first ? 0 : Entropy_Diff_Cell(previous, h));
    previous = h;
    first = false;
    sum += View_Value_Of_Buffer(vwDataType, b) + View_Value_Of_Buffer(vwMean, b) +
           View_Value_Of_Buffer(vwDominantFrequency, b);
    return sum;
  });
}

#define QUARVEL_CONTENTS ArgName("content")->Arg(kRandom)->Arg(kText)->Arg(kZero)
BENCHMARK(BM_Entropy)->QUARVEL_CONTENTS;
BENCHMARK(BM_EntropyCell)->QUARVEL_CONTENTS;
BENCHMARK(BM_DataType)->QUARVEL_CONTENTS;
BENCHMARK(BM_Mean)->QUARVEL_CONTENTS;
BENCHMARK(BM_PeakFrequency)->QUARVEL_CONTENTS;
BENCHMARK(BM_AllFiveViews)->QUARVEL_CONTENTS;

}  // namespace
