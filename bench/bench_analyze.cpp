// The whole-drive evaluation over a page-cached 1 GiB raw image: every sector through a
// read-ahead window, evaluated for one view or for all five, cells into the value cache, by one
// worker, two, or one per core (jobs 0). Wall-clock time; the CPU time is the whole process's,
// all workers together. Counters: the workers, the cache's cells in bytes and the process's
// peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_image_file.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "foundation/machine_resources.h"
#include "image/img_file_drive.h"

namespace {

using namespace quarvel;

constexpr int64_t kImageBytes = int64_t{1} << 30;

// Sectors of four kinds in turn, so every statistic sees varied input: random bytes, zeros,
// text and a short repeating pattern.
const bench::TBenchImageFile& Image() {
  static const bench::TBenchImageFile image(
      "analyze", kImageBytes, [](int64_t done, std::vector<uint8_t>& chunk) {
        static uint64_t x = 0x9E3779B97F4A7C15u;
        const char* text = "The quick brown fox jumps over the lazy dog. ";
        for (size_t i = 0; i < chunk.size(); ++i) {
          const size_t sector = (static_cast<size_t>(done) + i) / 512;
          switch (sector % 4) {
            case 0:
              x ^= x << 13;
              x ^= x >> 7;
              x ^= x << 17;
              chunk[i] = static_cast<uint8_t>(x);
              break;
            case 1:
              chunk[i] = 0;
              break;
            case 2:
              chunk[i] = static_cast<uint8_t>(text[i % 45]);
              break;
            default:
              chunk[i] = static_cast<uint8_t>(i % 13 * 17);
          }
        }
      });
  return image;
}

void BM_Analyze_Whole_Drive(benchmark::State& state) {
  const auto views = static_cast<uint32_t>(state.range(0));
  const int jobs = state.range(1) > 0 ? static_cast<int>(state.range(1)) : Available_Cores();
  TImgFileDrive drive(Image().Path());
  int64_t cache_bytes = 0;
  for (auto _ : state) {
    TColors colors(&drive, kViewCount);
    colors.Analyze_Whole_Drive(views, jobs);
    cache_bytes = colors.Get_Cache().Allocated_Bytes();
  }
  state.SetBytesProcessed(state.iterations() * drive.Total_Sectors() * 512);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["jobs"] = jobs;
  state.counters["cache_MB"] = static_cast<double>(cache_bytes) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Analyze_Whole_Drive)
    ->ArgNames({"views", "jobs"})
    ->Args({1 << 0, 1})
    ->Args({1 << 1, 1})
    ->Args({1 << 2, 1})
    ->Args({1 << 3, 1})
    ->Args({1 << 4, 1})
    ->Args({0x1F, 1})
    ->Args({1 << 0, 2})
    ->Args({0x1F, 2})
    ->Args({0x1F, 0})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
