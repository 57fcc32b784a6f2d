// Sequential reads of a 256 MiB image that sits in the page cache, through TBigFileStream as
// one file and as four 64 MiB fragments, next to plain pread as the yardstick; and sector-sized
// writes, where the write-behind buffer has to earn its keep.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/big_file_stream.h"
#include "image/segment_files.h"

namespace {

using quarvel::TBigFileStream;

constexpr int64_t kImageSize = int64_t{256} << 20;
constexpr int64_t kFragmentSize = int64_t{64} << 20;
// Each Read asks for 32 KiB, so one pass over the 256 MiB image is 8192 reads, and the image
// splits into 256 / 64 = 4 fragments.
constexpr int32_t kChunk = 32768;

// Writes Size bytes in whole 1 MiB blocks, so a size that is not a multiple of 1 MiB is rounded
// up, and size 0 writes nothing and leaves an empty file; aborts if the open fails or a write is
// short.
void Fill_File(const std::string& name, int64_t size, uint32_t seed) {
  std::vector<uint8_t> block(1 << 20);
  const int h = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (h < 0) std::abort();
  for (int64_t done = 0; done < size; done += static_cast<int64_t>(block.size())) {
    // Each byte is the low 8 bits of the next state of a linear congruential sequence, so the same
    // seed always gives the same file.
    for (auto& b : block) b = static_cast<uint8_t>(seed = seed * 1103515245u + 12345u);
    if (write(h, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  }
  close(h);
}

// The image files, made once per run and removed at exit; read once so they are cached.
class TBenchImages {
 public:
  TBenchImages() {
    std::string pattern = std::filesystem::temp_directory_path() / "quarvel_bench_stream_XXXXXX";
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, which is why the string's own
    // writable storage is passed and then kept as the folder.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fFolder = pattern;
    Fill_File(Single(), kImageSize, 1);
    std::string name = Fragmented();
    // The first fragment is the base name itself and only later ones get segment names; seeds n +
    // 2 keep every fragment's bytes different from the single file, which uses seed 1.
    for (int n = 0; n < kImageSize / kFragmentSize; ++n) {
      if (n > 0) name = quarvel::Segment_File_Name(name, n);
      Fill_File(name, kFragmentSize, n + 2);
    }
    // An empty fragment after the last full one ends the chain without asking for more.
    Fill_File(quarvel::Segment_File_Name(name, kImageSize / kFragmentSize), 0, 0);
    // Read once to the end, so the timed passes hit the page cache rather than the disk.
    for (const std::string& image : {Single(), Fragmented()}) {
      TBigFileStream s(image, quarvel::fmOpenRead, kFragmentSize, 0);
      std::vector<uint8_t> buf(kChunk);
      while (s.Read(buf.data(), kChunk) > 0) {
      }
    }
  }
  ~TBenchImages() {
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
  }
  std::string Single() const { return fFolder + "/single.img"; }
  std::string Fragmented() const { return fFolder + "/fragmented.img"; }
  std::string Scratch() const { return fFolder + "/scratch.img"; }

 private:
  std::string fFolder;
};

// Function-local static: the files are built on first use by any benchmark and removed by the
// destructor at program exit.
const TBenchImages& Images() {
  static TBenchImages images;
  return images;
}

void BM_BigFileStream_SequentialRead(benchmark::State& state) {
  const bool fragmented = state.range(0) != 0;
  TBigFileStream s(fragmented ? Images().Fragmented() : Images().Single(), quarvel::fmOpenRead,
                   kFragmentSize, 0);
  // Checks that the stream presents all four fragments as one 256 MiB image, not just the first
  // fragment.
  if (s.Size64() != kImageSize) state.SkipWithError("image of the wrong size");
  std::vector<uint8_t> buf(kChunk);
  for (auto _ : state) {
    // Each pass starts again from byte 0, because the previous pass left the stream at its end.
    s.Seek64(0, 0);
    int64_t total = 0;
    for (int32_t got; (got = s.Read(buf.data(), kChunk)) > 0;) total += got;
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * kImageSize);
  state.SetLabel(fragmented ? "4 x 64 MiB fragments" : "one file");
}
BENCHMARK(BM_BigFileStream_SequentialRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Pread_SequentialRead(benchmark::State& state) {
  const int h = open(Images().Single().c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> buf(kChunk);
  for (auto _ : state) {
    int64_t total = 0;
    // The offset is the running total, so no seek is needed; the loop stops when pread returns 0
    // at the end of the file.
    for (ssize_t got; (got = pread(h, buf.data(), kChunk, total)) > 0;) total += got;
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(buf.data());
  }
  close(h);
  state.SetBytesProcessed(state.iterations() * kImageSize);
}
BENCHMARK(BM_Pread_SequentialRead)->Unit(benchmark::kMillisecond);

// 64 MiB written 512 bytes at a time into one file, the way images are created.
constexpr int64_t kWriteSize = int64_t{64} << 20;

void BM_BigFileStream_SectorWrites(benchmark::State& state) {
  std::vector<uint8_t> sector(512, 0xA5);
  for (auto _ : state) {
    // fmCreate starts each pass with a fresh scratch file, and the single-file segment size keeps
    // all 64 MiB in that one file.
    TBigFileStream s(Images().Scratch(), quarvel::fmCreate, quarvel::kSingleFileSegmentSize, 0);
    // 64 MiB / 512 = 131072 calls, each small enough to be held in the write-behind buffer.
    for (int64_t done = 0; done < kWriteSize; done += 512) s.Write(sector.data(), 512);
    // Flushing inside the timed loop makes sure the buffered tail is counted in the measurement.
    s.Flush();
  }
  state.SetBytesProcessed(state.iterations() * kWriteSize);
}
BENCHMARK(BM_BigFileStream_SectorWrites)->Unit(benchmark::kMillisecond);

void BM_Pwrite_SectorWrites(benchmark::State& state) {
  std::vector<uint8_t> sector(512, 0xA5);
  for (auto _ : state) {
    const int h = open(Images().Scratch().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (int64_t done = 0; done < kWriteSize; done += 512)
      benchmark::DoNotOptimize(pwrite(h, sector.data(), 512, done));
    close(h);
  }
  state.SetBytesProcessed(state.iterations() * kWriteSize);
}
BENCHMARK(BM_Pwrite_SectorWrites)->Unit(benchmark::kMillisecond);

}  // namespace
