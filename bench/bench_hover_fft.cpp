// The hover strip samples a run of sectors and transforms it on every mouse move over the map.
// Over sectors whose cells are cached, one move must stay far below the interval of mouse
// events; this measures the whole step as the window runs it, N = 1536, in view 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "drive/memory_drive.h"
#include "engine/colors.h"
#include "engine/offscreen_map_surface.h"
#include "engine/pb_hdl.h"
#include "engine/xy_list.h"
#include "foundation/program_options.h"

namespace {

constexpr int64_t kSectors = 8192;

std::vector<uint8_t> Drive_Bytes() {
  std::vector<uint8_t> bytes(static_cast<size_t>(kSectors) * 512);
  uint32_t s = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    s = s * 134775813u + 1;
    // Byte ranges that change with the sector, so entropies differ from sector to sector.
    const auto sector = static_cast<uint32_t>(i / 512);
    bytes[i] = static_cast<uint8_t>((s >> 24) % (16 + sector % 240));
  }
  return bytes;
}

void BM_Hover_FFT(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Drive_Bytes());
  quarvel::TOffscreenMapSurface surface(200, 100);
  quarvel::TPbHdl map(surface);
  map.Set_Drive(&drive);
  quarvel::Program_Options().SampleRate = static_cast<int32_t>(state.range(0));
  // The strip is only asked for sectors the map shows, which are evaluated by then.
  map.Get_Colors()->Analyze_Whole_Drive(1);
  quarvel::TXYList list;
  int64_t sec = 0;
  for (auto _ : state) {
    map.FFT_Candidates(sec, list);
    list.Sort_By_Y_Descending();
    benchmark::DoNotOptimize(list.Y(0));
    sec = (sec + 37) % (kSectors - state.range(0));
  }
}
BENCHMARK(BM_Hover_FFT)->Arg(512)->Arg(1536)->Unit(benchmark::kMicrosecond);

}  // namespace
