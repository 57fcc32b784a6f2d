// Compressed images against their libraries: a sequential Read_Fast sweep of an IMZ and of IMC
// images (engines 2 and 3) beside decompressing the very same stored data straight with liblz4
// and zlib in one run; and writing raw bytes into IMC (engine 3) and IMZ images, the work of
// `quarvel-cli convert`, beside LZ4_compress_default over the same bytes.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/big_file_stream.h"
#include "image/chunk_codec.h"
#include "image/image_stream_factory.h"
#include "image/img_file_drive.h"
#include "image/lz4_stream.h"
#include "read_fast_sweep.h"

namespace {

using namespace quarvel;

constexpr int64_t kImageBytes = int64_t{64} << 20;
constexpr int32_t kChunk = 32768;

// Disk-like content: text, runs, zeros and noise in turn, chunk by chunk.
const std::vector<uint8_t>& Content() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(static_cast<size_t>(kImageBytes));
    uint32_t s = 12345;
    static const char text[] = "Sector maps show what a drive holds; entropy tells data apart. ";
    for (size_t c = 0; c < b.size() / kChunk; ++c) {
      uint8_t* p = b.data() + c * kChunk;
      switch (c % 4) {
        case 0:
          for (int i = 0; i < kChunk; ++i)
            p[i] = static_cast<uint8_t>(text[(i + c) % (sizeof text - 1)]);
          break;
        case 1:
          for (int i = 0; i < kChunk; ++i) p[i] = static_cast<uint8_t>((i / 300) * 7);
          break;
        case 2:
          break;
        default:
          for (int i = 0; i < kChunk; ++i)
            p[i] = static_cast<uint8_t>((s = s * 134775813u + 1u) >> 24);
      }
    }
    return b;
  }();
  return bytes;
}

std::string Temp_Name(const std::string& ext) {
  const std::string folder = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  return folder + "/quarvel_bench_" + std::to_string(getpid()) + ext;
}

void Write_Stream(const std::string& path, int64_t segment, uint8_t engine) {
  auto s = Create_Image_Stream(path, segment, kImageBytes, engine);
  const auto& b = Content();
  for (size_t done = 0; done < b.size(); done += kChunk) s->WriteBuffer(b.data() + done, kChunk);
  Finish_Image_Stream(*s);
}

// A written image of the content, removed at program end.
class TImage {
 public:
  TImage(const std::string& ext, int64_t segment, uint8_t engine) : fPath(Temp_Name(ext)) {
    Write_Stream(fPath, segment, engine);
  }
  ~TImage() { std::remove(fPath.c_str()); }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

void Sweep(benchmark::State& state, const std::string& path) {
  TImgFileDrive drive(path);
  bench::Read_Fast_Sweep(state, drive);
}

// Four segments: every pass decompresses each of them again, into the one segment buffer.
constexpr int64_t kSweepSegment = kImageBytes / 4;

void BM_Imz_Read_Fast_Sweep(benchmark::State& state) {
  static const TImage image(".imz", kSweepSegment, 0);
  Sweep(state, image.Path());
}
BENCHMARK(BM_Imz_Read_Fast_Sweep)->Unit(benchmark::kMillisecond);

void BM_Imz_Plain_Lz4_Decompress(benchmark::State& state) {
  const auto& b = Content();
  const int segment = static_cast<int>(kSweepSegment);
  std::vector<std::vector<char>> blocks;
  for (size_t at = 0; at < b.size(); at += static_cast<size_t>(segment)) {
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(segment)));
    block.resize(static_cast<size_t>(
        LZ4_compress_default(reinterpret_cast<const char*>(b.data() + at), block.data(), segment,
                             static_cast<int>(block.size()))));
    blocks.push_back(std::move(block));
  }
  std::vector<char> out(static_cast<size_t>(segment));
  for (auto _ : state) {
    for (const auto& block : blocks) {
      if (LZ4_decompress_safe(block.data(), out.data(), static_cast<int>(block.size()), segment) !=
          segment)
        state.SkipWithError("decompression failed");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Imz_Plain_Lz4_Decompress)->Unit(benchmark::kMillisecond);

void BM_Imc_Read_Fast_Sweep(benchmark::State& state) {
  static const TImage engine2(".imc", kSingleFileSegmentSize, 2);
  static const TImage engine3(".imc.3.imc", kSingleFileSegmentSize, 3);
  Sweep(state, state.range(0) == 2 ? engine2.Path() : engine3.Path());
}
BENCHMARK(BM_Imc_Read_Fast_Sweep)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The chunks of the content compressed as the image stores them (zero chunks are sparse and
// cost nothing to either side), decompressed one after another with the library alone.
void BM_Imc_Plain_Chunk_Decompress(benchmark::State& state) {
  const auto engine = static_cast<uint8_t>(state.range(0));
  const auto& b = Content();
  TChunkCodec codec(engine);
  std::vector<std::vector<uint8_t>> stored;
  for (size_t c = 0; c < b.size(); c += kChunk) {
    if (std::all_of(b.begin() + static_cast<long>(c), b.begin() + static_cast<long>(c + kChunk),
                    [](uint8_t x) { return x == 0; }))
      continue;
    const uint8_t* out = nullptr;
    const int32_t n = codec.Compress(b.data() + c, out);
    if (n < kChunk) stored.emplace_back(out, out + n);
  }
  std::vector<uint8_t> chunk(kChunk);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    for (const auto& s : stored) {
      if (engine == 3) {
        LZ4_decompress_safe(reinterpret_cast<const char*>(s.data()),
                            reinterpret_cast<char*>(chunk.data()), static_cast<int>(s.size()),
                            kChunk);
      } else {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(s.data());
        z.avail_in = static_cast<uInt>(s.size());
        z.next_out = chunk.data();
        z.avail_out = kChunk;
        inflate(&z, Z_FINISH);
      }
      benchmark::DoNotOptimize(chunk.data());
    }
  }
  inflateEnd(&z);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Imc_Plain_Chunk_Decompress)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_Convert_Write(benchmark::State& state) {
  const bool imz = state.range(0) == 0;
  const std::string path = Temp_Name(imz ? ".w.imz" : ".w.imc");
  for (auto _ : state) {
    std::remove(path.c_str());
    Write_Stream(path, imz ? TLZ4Stream::kDefaultSegmentSize : kSingleFileSegmentSize, 3);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * kImageBytes);
  state.SetLabel(imz ? "IMZ" : "IMC engine 3");
}
BENCHMARK(BM_Convert_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// LZ4_compress_default over the same bytes: in 32 KiB chunks as IMC stores them (Arg 1) and
// as one block as IMZ stores them (Arg 0).
void BM_Plain_Lz4_Compress(benchmark::State& state) {
  const auto& b = Content();
  const int piece = state.range(0) == 0 ? static_cast<int>(b.size()) : kChunk;
  std::vector<char> out(static_cast<size_t>(LZ4_compressBound(piece)));
  for (auto _ : state) {
    for (size_t c = 0; c < b.size(); c += static_cast<size_t>(piece))
      benchmark::DoNotOptimize(LZ4_compress_default(reinterpret_cast<const char*>(b.data() + c),
                                                    out.data(), piece,
                                                    static_cast<int>(out.size())));
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_Plain_Lz4_Compress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
