// The sector viewer on the hover path: a full repaint of the hexadecimal grid (40 visible
// rows) from sectors already in the drive's cache, and the positioning a mouse move over the
// map asks for, with and without the repaint that follows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdint>
#include <vector>

#include "drive/memory_drive.h"
#include "ui/f_drvvi.h"
#include "ui/viewer_grid.h"

namespace {

using namespace quarvel;

constexpr int64_t kSectors = 200000;  // more rows than a grid holds: the window slides
constexpr int kVisibleRows = 40;

std::vector<uint8_t> Drive_Bytes() {
  std::vector<uint8_t> bytes(static_cast<size_t>(kSectors) * 512);
  uint32_t s = 1;
  for (auto& b : bytes) {
    s = s * 134775813u + 1;
    b = static_cast<uint8_t>(s >> 24);
  }
  return bytes;
}

struct TRig {
  TMemoryDrive Drive{Drive_Bytes()};
  Tf_fdrvvi Viewer;
  QImage Canvas;
  TRig() {
    Viewer.Set_Drive(&Drive);
    // Header row plus 40 data rows in the grid.
    Viewer.resize(700, 800);
    Viewer.show();
    TViewerGrid& grid = *Viewer.Grid_Hex();
    grid.setFixedHeight((kVisibleRows + 1) * TViewerGrid::kRowHeight);
    QApplication::processEvents();
    Canvas = QImage(grid.size(), QImage::Format_RGB32);
  }
  void Repaint() { Viewer.Grid_Hex()->render(&Canvas); }
};

TRig& Rig() {
  static TRig rig;
  return rig;
}

void BM_Viewer_Repaint_Cached(benchmark::State& state) {
  TRig& rig = Rig();
  rig.Viewer.Set_Position(100000, 0, true);
  rig.Repaint();  // the visible sectors are now in the cache
  if (rig.Viewer.Grid_Hex()->Visible_Rows() != kVisibleRows) state.SkipWithError("row count");
  for (auto _ : state) rig.Repaint();
  state.counters["rows"] = static_cast<double>(rig.Viewer.Grid_Hex()->Visible_Rows());
}
BENCHMARK(BM_Viewer_Repaint_Cached)->Unit(benchmark::kMillisecond);

// Positioning alone: what a mouse move costs before the grid paints.
void BM_Viewer_Hover_Position(benchmark::State& state) {
  TRig& rig = Rig();
  int64_t sector = 1000;
  for (auto _ : state) {
    rig.Viewer.Set_Position(sector, 0, true);
    sector = sector == 1000 ? 150000 : 1000;
  }
}
BENCHMARK(BM_Viewer_Hover_Position)->Unit(benchmark::kMicrosecond);

// Positioning and the repaint it causes, over sectors read before (cache hits).
void BM_Viewer_Hover_Position_And_Repaint(benchmark::State& state) {
  TRig& rig = Rig();
  const int64_t sectors[] = {5000, 5001, 5002, 5003};
  for (int64_t s : sectors) {
    rig.Viewer.Set_Position(s, 0, true);
    rig.Repaint();
  }
  size_t i = 0;
  for (auto _ : state) {
    rig.Viewer.Set_Position(sectors[i++ % 4], 0, true);
    rig.Repaint();
  }
}
BENCHMARK(BM_Viewer_Hover_Position_And_Repaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
