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
#include "read_fast_sweep.h"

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
  bench::Read_Fast_Sweep(state, drive);
}
BENCHMARK(BM_Read_Fast_Sweep)->Unit(benchmark::kMillisecond);

}  // namespace
