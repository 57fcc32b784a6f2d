// The map as a working surface on a full-HD box at scale 1 over evaluated sectors: a wheel step
// (3 rows) and a page step against a full repaint from the cache, the partition overlay's cost
// beside a full repaint, and the figures of a selection of 10 million sectors.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "drive/low_level_drive.h"
#include "drive/part_list.h"
#include "engine/cls_cache.h"
#include "engine/colors.h"
#include "engine/map_overlay_layout.h"
#include "engine/offscreen_map_surface.h"
#include "engine/pb_hdl.h"
#include "engine/raster24.h"
#include "engine/sector_statistics.h"
#include "engine/selection_stats.h"

namespace {

using namespace quarvel;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A drive that holds nothing and reads zeros; the benchmarks fill the value cache themselves,
// so no sector is read while they are timed.
class TBlankDrive : public TLowLevelDrive {
 public:
  explicit TBlankDrive(int64_t Sectors) : fSectors(Sectors) {
    No = 0;
    Geo.Secs = Sectors;
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    return std::make_unique<TBlankDrive>(fSectors);
  }
  bool _Read(int64_t, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    std::memset(Buf, 0, static_cast<size_t>(Count) * 512);
    ErrCode = 0;
    return true;
  }
  bool _Write(int64_t, int32_t, const uint8_t*, uint16_t& ErrCode) override {
    ErrCode = 0xFFFF;
    return false;
  }
  int64_t Total_Sectors() const override { return fSectors; }
  const char* ClassName() const override { return "TBlankDrive"; }

 private:
  int64_t fSectors;
};

// Cells of views 0 and 2 for every sector: varied entropies and a class now and then.
void Fill_Cache(TColors& Colors, int64_t Sectors) {
  const uint8_t classes[] = {Cell_Of_Value(Data_Type_Values[0]), Cell_Of_Value(Data_Type_Values[3]),
                             Cell_Of_Value(Data_Type_Values[5])};
  uint32_t state = 12345;
  for (int64_t s = 0; s < Sectors; ++s) {
    state = state * 134775813u + 1;
    Colors.Get_Cache().Put_Item(s, vwEntropy, static_cast<uint8_t>(1 + (state >> 24) % 255));
    Colors.Get_Cache().Put_Item(s, vwDataType, classes[(state >> 16) % 16 == 0 ? 1 + (s & 1) : 0]);
  }
}

// A handler over an evaluated drive of Rows full rows, shown from row 0.
struct TEvaluatedMap {
  explicit TEvaluatedMap(int64_t Rows)
      : Drive(Rows * kWidth), Surface(kWidth, kHeight), Handler(Surface) {
    Handler.Set_Drive(&Drive);
    Fill_Cache(*Handler.Get_Colors(), Rows * kWidth);
    Handler.Repaint();
  }
  TBlankDrive Drive;
  TOffscreenMapSurface Surface;
  TPbHdl Handler;
};

// Scrolls by Step rows each iteration, turning back at either end.
void Scroll_Steps(benchmark::State& state, int64_t Step) {
  TEvaluatedMap map(4 * kHeight);
  const int64_t last = map.Surface.Scroll_Max();
  int64_t direction = 1;
  int64_t painted = 0;
  for (auto _ : state) {
    const int64_t top = map.Handler.Top_Row();
    if (top + Step > last) direction = -1;
    if (top - Step < 0) direction = 1;
    map.Handler.Scroll_By(direction * Step);
    painted += map.Handler.Get_Last_Painted_Points();
    benchmark::DoNotOptimize(map.Surface.Shown()->Row(0)[0]);
  }
  state.counters["points painted/step"] =
      static_cast<double>(painted) / static_cast<double>(state.iterations());
}

void BM_Wheel_Step(benchmark::State& state) {
  Scroll_Steps(state, 3);
}
BENCHMARK(BM_Wheel_Step)->Unit(benchmark::kMillisecond);

void BM_Page_Step(benchmark::State& state) {
  Scroll_Steps(state, kHeight - 1);
}
BENCHMARK(BM_Page_Step)->Unit(benchmark::kMillisecond);

void BM_Full_Repaint(benchmark::State& state) {
  TEvaluatedMap map(2 * kHeight);
  for (auto _ : state) {
    map.Handler.Repaint();
    benchmark::DoNotOptimize(map.Surface.Shown()->Row(0)[0]);
  }
}
BENCHMARK(BM_Full_Repaint)->Unit(benchmark::kMillisecond);

// The overlay over a full-HD picture: six partitions across the box, the rectangles laid out and
// filled into a picture as the window draws them over what it shows. Set against
// BM_Full_Repaint, this is what the overlay adds to a repaint.
void BM_Overlay(benchmark::State& state) {
  TEvaluatedMap map(2 * kHeight);
  TPartList parts;
  const std::vector<uint8_t> zero(512);
  const int64_t shown = int64_t{kWidth} * kHeight;
  for (int i = 0; i < 6; ++i)
    parts.Add_PartItem(false, false, 0x07, 2048 + i * shown / 6, shown / 6 - 4096, false,
                       zero.data(), nullptr, 0, "", "", "");
  TMapOverlayLayout layout;
  layout.Set_Drive(&parts, nullptr);
  std::vector<TOverlayRect> rects;
  const TRaster24& picture = map.Handler.Get_BitMap();
  TRaster24 screen;
  screen.Set_Size(picture.Width(), picture.Height());
  std::memcpy(screen.Row(0), picture.Bits(), picture.Bytes_Per_Row() * picture.Height());
  for (auto _ : state) {
    layout.Layout(map.Handler.Shown_Map(), rects);
    for (const TOverlayRect& r : rects) screen.Fill_Rect(r.X, r.Y, r.X + r.W, r.Y + r.H, r.Color);
    benchmark::DoNotOptimize(screen.Row(0)[0]);
  }
  state.counters["rects"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_Overlay)->Unit(benchmark::kMicrosecond);

void BM_Selection_Stats_10M(benchmark::State& state) {
  constexpr int64_t kSectors = 10000000;
  TBlankDrive drive(kSectors);
  TColors colors(&drive, 5);
  Fill_Cache(colors, kSectors);
  for (auto _ : state) {
    const TSelectionStats stats = Selection_Stats(colors, 0, kSectors - 1);
    benchmark::DoNotOptimize(stats.MeanEntropy);
  }
  state.counters["sectors/s"] =
      benchmark::Counter(static_cast<double>(kSectors) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Selection_Stats_10M)->Unit(benchmark::kMillisecond);

}  // namespace
