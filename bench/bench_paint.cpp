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

#include "engine/map_surface.h"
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

// A surface with no widgets behind it.
class TNullSurface : public TMapSurface {
 public:
  int Paintbox_Width() const override { return kWidth; }
  int Paintbox_Height() const override { return kHeight; }
  TColor Paintbox_Color() const override { return 0xF0F0F0; }
  void Show_Raster(const TRaster24& Raster) override { Shown = &Raster; }
  void Draw_Text(int, int, const std::string&, TColor, int) override {}
  void Fill_Client_Area() override {}
  int Legend_Width() const override { return 600; }
  int Legend_Height() const override { return 12; }
  void Legend_Square(int, int, int, int, TColor) override {}
  void Legend_Text(int, int, const std::string&, TColor, bool, TColor) override {}
  int Legend_Text_Width(const std::string& Text) override { return 6 * int(Text.size()); }
  void Legend_Line(int, int, int, TColor) override {}
  void Legend_Fill(int, int, int, int, TColor) override {}
  int64_t Scroll_Position() const override { return fPosition; }
  void Set_Scroll_Position(int64_t Position) override { fPosition = Position; }
  int64_t Scroll_Max() const override { return fMax; }
  void Set_Scroll_Max(int64_t Max) override { fMax = Max; }
  void Set_Scroll_Large_Step(int) override {}
  void Set_Scroll_Enabled(bool) override {}
  void Set_Label(TMapLabel, const std::string&) override {}
  int Indicator_Frame_Top() const override { return 0; }
  int Indicator_Frame_Height() const override { return kHeight; }
  void Set_Indicator_Bar(int, int) override {}
  void Set_Indicator_Visible(bool) override {}
  void Set_Progress_Visible(bool) override {}
  void Set_Progress_Position(int) override {}
  void Set_Busy_Cursor(bool) override {}

  const TRaster24* Shown = nullptr;

 private:
  int64_t fPosition = 0;
  int64_t fMax = 0;
};

// Bytes that vary from sector to sector (different entropies and means), written once and read
// back once so that the paints find them in the page cache.
class TImageFile {
 public:
  TImageFile() {
    char name[] = "/tmp/quarvel_bench_paint_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    fPath = name;
    std::vector<uint8_t> chunk(1 << 20);
    uint32_t state = 12345;
    for (int64_t done = 0; done < kImageBytes; done += static_cast<int64_t>(chunk.size())) {
      for (size_t s = 0; s < chunk.size(); s += 512) {
        // Each sector draws its bytes from a range of its own width.
        state = state * 134775813u + 1;
        const uint32_t span = (state >> 24) + 1;
        for (size_t i = 0; i < 512; ++i) {
          state = state * 134775813u + 1;
          chunk[s + i] = static_cast<uint8_t>((state >> 16) % span);
        }
      }
      const auto n = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(chunk.size()), kImageBytes - done));
      if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
    }
    lseek(fd, 0, SEEK_SET);
    while (read(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
  }
  ~TImageFile() { std::remove(fPath.c_str()); }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

TImageFile& Image() {
  static TImageFile image;
  return image;
}

void BM_First_Paint(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  if (drive.Total_Sectors() != kPoints) state.SkipWithError("image size");
  TNullSurface surface;
  TPbHdl handler(surface);
  for (auto _ : state) {
    // A new drive brings a new, empty value source: every point is read and evaluated.
    handler.Set_Drive(&drive);
    benchmark::DoNotOptimize(surface.Shown->Row(0)[0]);
  }
  state.counters["sectors/s"] =
      benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_First_Paint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Repaint_From_Cache(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  TNullSurface surface;
  TPbHdl handler(surface);
  handler.Set_Drive(&drive);
  for (auto _ : state) {
    handler.Repaint();
    benchmark::DoNotOptimize(surface.Shown->Row(kHeight - 1)[0]);
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Repaint_From_Cache)->Unit(benchmark::kMillisecond);

void BM_Repaint_Scale_4(benchmark::State& state) {
  TImgFileDrive drive(Image().Path());
  TNullSurface surface;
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
