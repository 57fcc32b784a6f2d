// A sequential sweep over a page-cached raw image the way the map reads it: Read_Fast with a
// 64-sector window, touching every sector.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_image_file.h"
#include "image/img_file_drive.h"

namespace {

using namespace quarvel;

constexpr int64_t kImageBytes = int64_t{256} << 20;

void BM_Read_Fast_Sweep(benchmark::State& state) {
  static const bench::TBenchImageFile image("sweep", kImageBytes,
                                            [](int64_t, std::vector<uint8_t>& chunk) {
                                              for (size_t i = 0; i < chunk.size(); ++i)
                                                chunk[i] = static_cast<uint8_t>(i * 131 + 7);
                                            });
  TImgFileDrive drive(image.Path());
  const int64_t sectors = drive.Total_Sectors();
  uint64_t checksum = 0;
  for (auto _ : state) {
    for (int64_t s = 0; s < sectors; ++s) {
      const uint8_t* p = nullptr;
      uint16_t code = 0;
      if (!drive.Read_Fast(64, s, false, p, code)) state.SkipWithError("read failed");
      checksum += p[0] + p[511];
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * sectors * 512);
}
BENCHMARK(BM_Read_Fast_Sweep)->Unit(benchmark::kMillisecond);

}  // namespace
