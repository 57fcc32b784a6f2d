// The map's sequential Read_Fast sweep over the same page-cached disk as a raw image, a QCOW2
// image (qemu-img) and an E01 image (ewfacquire, deflate fast), and, as the yardstick for the
// last two, the library's own sequential read speed with the same 64-sector window, measured
// straight on the image stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_image_file.h"
#include "image/img_file_drive.h"
#include "image/libyal_stream.h"
#include "read_fast_sweep.h"

namespace {

using namespace quarvel;

constexpr int64_t kImageBytes = int64_t{256} << 20;
constexpr int32_t kWindowBytes = 64 * 512;

// A disk of mixed content, a mebibyte at a time: noise, text-like bytes, zeros.
void Fill_Mixed(int64_t Offset, std::vector<uint8_t>& Chunk) {
  const int64_t kind = (Offset >> 20) % 3;
  uint32_t s = static_cast<uint32_t>(Offset >> 20) * 2654435761u + 1;
  for (size_t i = 0; i < Chunk.size(); ++i) {
    s = s * 134775813u + 1u;
    Chunk[i] = kind == 0   ? static_cast<uint8_t>(s >> 24)
               : kind == 1 ? static_cast<uint8_t>('a' + (s >> 27) % 26)
                           : 0;
  }
}

const bench::TBenchImageFile& Raw() {
  static const bench::TBenchImageFile raw("library_raw", kImageBytes, Fill_Mixed);
  return raw;
}

// The image made by Command (RAW and OUT replaced) at Raw's path plus Suffix; its first file
// is that name plus Added (what the tool appends); "" when the tool failed or is missing. Read
// once so the measured runs find it in the page cache; its files go when the program ends.
class TMadeImage {
 public:
  TMadeImage(const std::string& Suffix, const std::string& Added, std::string Command) {
    fOut = Raw().Path() + Suffix;
    for (const auto& [key, value] :
         {std::pair{std::string("RAW"), Raw().Path()}, std::pair{std::string("OUT"), fOut}})
      for (size_t at; (at = Command.find(key)) != std::string::npos;)
        Command.replace(at, key.size(), "'" + value + "'");
    if (std::system((Command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) return;
    fPath = fOut + Added;
    if (std::system(("cat '" + fOut + "'* >/dev/null").c_str()) != 0) fPath.clear();
  }
  ~TMadeImage() {
    if (std::system(("rm -f '" + fOut + "'*").c_str()) != 0) std::perror("rm");
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fOut;
  std::string fPath;
};

const TMadeImage& Qcow2() {
  static const TMadeImage image("-made.qcow2", "", "qemu-img convert -q -f raw -O qcow2 RAW OUT");
  return image;
}

const TMadeImage& E01() {
  static const TMadeImage image("-made", ".E01",
                                "ewfacquire -u -q -t OUT -f encase6 -c deflate:fast RAW");
  return image;
}

void Sweep(benchmark::State& state, const std::string& Path) {
  if (Path.empty()) {
    state.SkipWithError("the image could not be made (qemu-img / ewfacquire missing?)");
    return;
  }
  TImgFileDrive drive(Path);
  bench::Read_Fast_Sweep(state, drive);
}

// The library alone: the stream read sequentially in the sweep's window size.
void Library_Read(benchmark::State& state, const std::string& Path) {
  if (Path.empty()) {
    state.SkipWithError("the image could not be made (qemu-img / ewfacquire missing?)");
    return;
  }
  TImgFileDrive drive(Path);
  TStream64* stream = drive.Get_Stream();
  std::vector<uint8_t> window(kWindowBytes);
  uint64_t checksum = 0;
  for (auto _ : state) {
    stream->Seek64(0, 0);
    while (stream->Read(window.data(), kWindowBytes) == kWindowBytes) checksum += window[0];
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * stream->Size64());
}

void BM_Sweep_Raw(benchmark::State& state) {
  Sweep(state, Raw().Path());
}
void BM_Sweep_Qcow2(benchmark::State& state) {
  Sweep(state, Qcow2().Path());
}
void BM_Sweep_E01(benchmark::State& state) {
  Sweep(state, E01().Path());
}
void BM_Library_Read_Qcow2(benchmark::State& state) {
  Library_Read(state, Qcow2().Path());
}
void BM_Library_Read_E01(benchmark::State& state) {
  Library_Read(state, E01().Path());
}
BENCHMARK(BM_Sweep_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep_Qcow2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Read_Qcow2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep_E01)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Read_E01)->Unit(benchmark::kMillisecond);

}  // namespace
