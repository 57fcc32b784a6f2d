// Painting a full-HD map at scale 1 over a page-cached raw image: the first paint reads and
// evaluates every visible sector (sectors/s); a repaint takes every value from the cache
// (points/s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_image_file.h"
#include "engine/offscreen_map_surface.h"
#include "engine/pb_hdl.h"
#include "engine/raster24.h"
#include "image/img_file_drive.h"

namespace {

using namespace quarvel;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kPoints = int64_t{kWidth} * kHeight;
// Exactly the sectors one screen shows: about 1 GiB.
constexpr int64_t kImageBytes = kPoints * 512;

// Bytes that vary from sector to sector (different entropies and means).
const bench::TBenchImageFile& Image() {
  static const bench::TBenchImageFile image(
      "paint", kImageBytes, [](int64_t, std::vector<uint8_t>& chunk) {
        static uint32_t state = 12345;
        for (size_t s = 0; s < chunk.size(); s += 512) {
          // Each sector draws its bytes from a range of its own width.
          state = state * 134775813u + 1;
          const uint32_t span = (state >> 24) + 1;
          for (size_t i = 0; i < 512; ++i) {
            state = state * 134775813u + 1;
            chunk[s + i] = static_cast<uint8_t>((state >> 16) % span);
          }
        }
      });
  return image;
}

void BM_First_Paint(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  if (drive.Total_Sectors() != kPoints) state.SkipWithError("image size");
  TOffscreenMapSurface surface(kWidth, kHeight);
  TPbHdl handler(surface);
  for (auto _ : state) {
    // A new drive brings a new, empty value source: every point is read and evaluated.
    handler.Set_Drive(&drive);
    benchmark::DoNotOptimize(surface.Shown()->Row(0)[0]);
  }
  state.counters["sectors/s"] =
      benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_First_Paint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Repaint_From_Cache(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  TOffscreenMapSurface surface(kWidth, kHeight);
  TPbHdl handler(surface);
  handler.Set_Drive(&drive);
  for (auto _ : state) {
    handler.Repaint();
    benchmark::DoNotOptimize(surface.Shown()->Row(kHeight - 1)[0]);
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Repaint_From_Cache)->Unit(benchmark::kMillisecond);

void BM_Repaint_Scale_4(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  TOffscreenMapSurface surface(kWidth, kHeight);
  TPbHdl handler(surface);
  handler.Set_Scale(4);
  handler.Set_Drive(&drive);
  for (auto _ : state) handler.Repaint();
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(handler.Displayable_Points_Count()) *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Repaint_Scale_4)->Unit(benchmark::kMillisecond);

}  // namespace
