// Compressed images against their libraries: a sequential Read_Fast sweep of an IMZ and of IMC
// images (engines 2 and 3) beside decompressing the very same stored data straight with liblz4
// and zlib in one run; and writing raw bytes into IMC (engine 3) and IMZ images, the work of
// `quarvel-cli convert`, beside LZ4_compress_default over the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/big_file_stream.h"
#include "image/chunk_codec.h"
#include "image/image_stream_factory.h"
#include "image/img_file_drive.h"
#include "image/lz4_stream.h"
#include "image/segment_files.h"
#include "read_fast_sweep.h"

namespace {

using namespace quarvel;

constexpr int64_t kImageBytes = int64_t{64} << 20;
constexpr int32_t kChunk = 32768;

// Benchmark-friendly content: text, runs, zeros and noise in turn, chunk by chunk. Runs and
// zeros make plain LZ4 decoding faster than copying memory.
std::vector<uint8_t> Mixed_Content() {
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
}

// Content like a used disk: files of 4 KiB to 1 MiB, cluster aligned, of prose-like text
// (words drawn from a vocabulary), executable-like code (opcode-heavy bytes, small constants
// and addresses), compressed or encrypted file data (noise), with stretches of never-written
// free space (zeros) between them.
std::vector<uint8_t> Filled_Disk_Content() {
  std::vector<uint8_t> b(static_cast<size_t>(kImageBytes));
  uint32_t s = 2463534242u;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  static const char* const words[] = {
      "the",    "drive",  "sector",  "of",    "and",   "file",      "data",  "a",    "to",
      "is",     "in",     "map",     "value", "block", "partition", "table", "for",  "with",
      "system", "volume", "entropy", "image", "read",  "write",     "each",  "that", "this",
      "user",   "error",  "index",   "chunk", "byte",  "record",    "name",  "time", "size"};
  static const uint8_t opcodes[] = {0x48, 0x89, 0x8b, 0xe8, 0x0f, 0x85, 0x84, 0xc3, 0x55, 0x5d,
                                    0x41, 0x83, 0xc7, 0x44, 0x24, 0x31, 0xc0, 0xff, 0x74, 0xeb};
  size_t at = 0;
  while (at < b.size()) {
    const size_t size = std::min<size_t>(b.size() - at, (4096u << (next() % 9)) / 2 + 2048);
    const size_t end = std::min(b.size(), (at + size + 4095) / 4096 * 4096);
    uint8_t* p = b.data();
    switch (next() % 10) {
      case 0:
      case 1:  // text
        for (size_t i = at; i < end;) {
          const char* w = words[next() % (sizeof words / sizeof *words)];
          for (; *w != 0 && i < end; ++w) p[i++] = static_cast<uint8_t>(*w);
          if (i < end) p[i++] = (next() % 12 == 0) ? '\n' : ' ';
        }
        break;
      case 2:
      case 3:
      case 4:  // executable-like
        for (size_t i = at; i < end; ++i) {
          const uint32_t r = next();
          p[i] = (r & 3) != 0 ? opcodes[(r >> 2) % sizeof opcodes]
                              : static_cast<uint8_t>((r >> 8) & ((r & 4) ? 0x0f : 0xff));
        }
        break;
      case 5:
      case 6:
      case 7:  // compressed or encrypted file data
        for (size_t i = at; i < end; ++i) p[i] = static_cast<uint8_t>(next() >> 24);
        break;
      default:  // free space
        break;
    }
    at = end;
  }
  return b;
}

// Arg 0: the mixed content; Arg 1: the filled-disk content.
const std::vector<uint8_t>& Content(int64_t kind) {
  static const std::vector<uint8_t> mixed = Mixed_Content();
  static const std::vector<uint8_t> disk = Filled_Disk_Content();
  return kind == 0 ? mixed : disk;
}

const char* Content_Label(int64_t kind) {
  return kind == 0 ? "mixed" : "filled disk";
}

std::string Temp_Name(const std::string& ext) {
  const std::string folder = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  return folder + "/quarvel_bench_" + std::to_string(getpid()) + ext;
}

void Write_Stream(const std::string& path, int64_t segment, uint8_t engine, int64_t kind) {
  auto s = Create_Image_Stream(path, segment, kImageBytes, engine);
  const auto& b = Content(kind);
  for (size_t done = 0; done < b.size(); done += kChunk) s->WriteBuffer(b.data() + done, kChunk);
  Finish_Image_Stream(*s);
}

// A written image of the content, removed at program end.
class TImage {
 public:
  TImage(const std::string& ext, int64_t segment, uint8_t engine, int64_t kind)
      : fPath(Temp_Name(std::to_string(kind) + ext)) {
    if (ext == ".img") {
      std::FILE* f = std::fopen(fPath.c_str(), "wb");
      const auto& b = Content(kind);
      if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size())
        throw std::runtime_error("cannot write " + fPath);
      std::fclose(f);
    } else {
      Write_Stream(fPath, segment, engine, kind);
    }
  }
  // An IMZ image's later segments go too.
  ~TImage() {
    std::remove(fPath.c_str());
    for (int64_t n = 1; std::remove(Segment_File_Name(fPath, n).c_str()) == 0; ++n) {
    }
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

void Sweep(benchmark::State& state, const std::string& path) {
  TImgFileDrive drive(path);
  bench::Read_Fast_Sweep(state, drive);
  state.SetLabel(Content_Label(state.range(0)));
}

// The plain side of a sweep: Produce(window, at) puts the 64 sectors from byte `at` into the
// caller's window, which is then looked at sector by sector as the sweep does.
template <typename Produce>
void Plain_Sweep(benchmark::State& state, int64_t bytes, Produce&& produce) {
  std::vector<uint8_t> window(kChunk);
  uint64_t checksum = 0;
  for (auto _ : state) {
    for (int64_t at = 0; at < bytes; at += kChunk) {
      if (!produce(window.data(), at)) {
        state.SkipWithError("decompression failed");
        return;
      }
      for (int i = 0; i < kChunk; i += 512) checksum += window[i] + window[i + 511];
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(Content_Label(state.range(0)));
}

// The drive's own cost: the same sweep over the content as a raw image.
void BM_Raw_Read_Fast_Sweep(benchmark::State& state) {
  static const TImage mixed(".img", 0, 0, 0);
  static const TImage disk(".img", 0, 0, 1);
  Sweep(state, state.range(0) == 0 ? mixed.Path() : disk.Path());
}
BENCHMARK(BM_Raw_Read_Fast_Sweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Four segments: every pass decompresses each of them again, into the one segment buffer.
constexpr int64_t kSweepSegment = kImageBytes / 4;

void BM_Imz_Read_Fast_Sweep(benchmark::State& state) {
  static const TImage mixed(".imz", kSweepSegment, 0, 0);
  static const TImage disk(".imz", kSweepSegment, 0, 1);
  Sweep(state, state.range(0) == 0 ? mixed.Path() : disk.Path());
}
BENCHMARK(BM_Imz_Read_Fast_Sweep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<std::vector<char>> Lz4_Segments(const std::vector<uint8_t>& b, int segment) {
  std::vector<std::vector<char>> blocks;
  for (size_t at = 0; at < b.size(); at += static_cast<size_t>(segment)) {
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(segment)));
    block.resize(static_cast<size_t>(
        LZ4_compress_default(reinterpret_cast<const char*>(b.data() + at), block.data(), segment,
                             static_cast<int>(block.size()))));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Decoding alone: every segment's block into one segment buffer, nothing delivered.
void BM_Imz_Plain_Lz4_Decompress(benchmark::State& state) {
  const auto& b = Content(state.range(0));
  const int segment = static_cast<int>(kSweepSegment);
  const auto blocks = Lz4_Segments(b, segment);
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
  state.SetLabel(Content_Label(state.range(0)));
}
BENCHMARK(BM_Imz_Plain_Lz4_Decompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same work as the sweep: each segment decoded once into a segment buffer (a block decodes
// only whole), its bytes delivered window by window into the caller's buffer.
void BM_Imz_Plain_Lz4_Deliver(benchmark::State& state) {
  const auto& b = Content(state.range(0));
  const int segment = static_cast<int>(kSweepSegment);
  const auto blocks = Lz4_Segments(b, segment);
  std::vector<char> out(static_cast<size_t>(segment));
  int64_t held = -1;
  Plain_Sweep(state, static_cast<int64_t>(b.size()), [&](uint8_t* window, int64_t at) {
    const int64_t n = at / segment;
    if (n != held) {
      const auto& block = blocks[static_cast<size_t>(n)];
      if (LZ4_decompress_safe(block.data(), out.data(), static_cast<int>(block.size()), segment) !=
          segment)
        return false;
      held = n;
    }
    std::memcpy(window, out.data() + at % segment, kChunk);
    return true;
  });
}
BENCHMARK(BM_Imz_Plain_Lz4_Deliver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// As above, but each block read from its segment file first, as any reader of the image must.
void BM_Imz_Plain_Lz4_Deliver_From_File(benchmark::State& state) {
  static const TImage mixed(".imz", kSweepSegment, 0, 0);
  static const TImage disk(".imz", kSweepSegment, 0, 1);
  const std::string& first = state.range(0) == 0 ? mixed.Path() : disk.Path();
  std::vector<int> files;
  for (std::string name = first; files.size() < 4;
       name = Segment_File_Name(name, static_cast<int64_t>(files.size())))
    files.push_back(open(name.c_str(), O_RDONLY));
  const int segment = static_cast<int>(kSweepSegment);
  std::vector<char> block(static_cast<size_t>(LZ4_compressBound(segment)));
  std::vector<char> out(static_cast<size_t>(segment));
  int64_t held = -1;
  Plain_Sweep(state, kImageBytes, [&](uint8_t* window, int64_t at) {
    const int64_t n = at / segment;
    if (n != held) {
      const ssize_t got =
          pread(files[static_cast<size_t>(n)], block.data(), block.size(), TLZ4Stream::kHeaderSize);
      if (got <= 0 ||
          LZ4_decompress_safe(block.data(), out.data(), static_cast<int>(got), segment) != segment)
        return false;
      held = n;
    }
    std::memcpy(window, out.data() + at % segment, kChunk);
    return true;
  });
  for (const int h : files) close(h);
}
BENCHMARK(BM_Imz_Plain_Lz4_Deliver_From_File)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Args: content, engine.
void BM_Imc_Read_Fast_Sweep(benchmark::State& state) {
  static const TImage mixed2(".2.imc", kSingleFileSegmentSize, 2, 0);
  static const TImage mixed3(".3.imc", kSingleFileSegmentSize, 3, 0);
  static const TImage disk2(".2.imc", kSingleFileSegmentSize, 2, 1);
  static const TImage disk3(".3.imc", kSingleFileSegmentSize, 3, 1);
  const bool three = state.range(1) == 3;
  Sweep(state, state.range(0) == 0 ? (three ? mixed3.Path() : mixed2.Path())
                                   : (three ? disk3.Path() : disk2.Path()));
}
BENCHMARK(BM_Imc_Read_Fast_Sweep)
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond);

// The chunks of the content as the image stores them: empty for a zero chunk (sparse), the
// bytes themselves when compression does not make them smaller.
std::vector<std::vector<uint8_t>> Stored_Chunks(const std::vector<uint8_t>& b, uint8_t engine) {
  TChunkCodec codec(engine);
  std::vector<std::vector<uint8_t>> stored;
  for (size_t c = 0; c < b.size(); c += kChunk) {
    if (std::all_of(b.begin() + static_cast<long>(c), b.begin() + static_cast<long>(c + kChunk),
                    [](uint8_t x) { return x == 0; })) {
      stored.emplace_back();
      continue;
    }
    const uint8_t* out = nullptr;
    const int32_t n = codec.Compress(b.data() + c, out);
    if (n > 0 && n < kChunk)
      stored.emplace_back(out, out + n);
    else
      stored.emplace_back(b.data() + c, b.data() + c + kChunk);
  }
  return stored;
}

// Decodes a stored chunk straight into Out; false when it does not decode to a whole chunk.
bool Plain_Decode(const std::vector<uint8_t>& s, uint8_t engine, z_stream& z, uint8_t* out) {
  if (s.empty()) {
    std::memset(out, 0, kChunk);
    return true;
  }
  if (s.size() == kChunk) {
    std::memcpy(out, s.data(), kChunk);
    return true;
  }
  if (engine == 3)
    return LZ4_decompress_safe(reinterpret_cast<const char*>(s.data()),
                               reinterpret_cast<char*>(out), static_cast<int>(s.size()),
                               kChunk) == kChunk;
  inflateReset(&z);
  z.next_in = const_cast<Bytef*>(s.data());
  z.avail_in = static_cast<uInt>(s.size());
  z.next_out = out;
  z.avail_out = kChunk;
  return inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == kChunk;
}

// Decoding alone: the compressed chunks one after another into one chunk buffer (zero and
// incompressible chunks skipped). Args: content, engine.
void BM_Imc_Plain_Chunk_Decompress(benchmark::State& state) {
  const auto engine = static_cast<uint8_t>(state.range(1));
  const auto& b = Content(state.range(0));
  auto stored = Stored_Chunks(b, engine);
  std::erase_if(stored, [](const auto& s) { return s.empty() || s.size() == kChunk; });
  std::vector<uint8_t> chunk(kChunk);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    for (const auto& s : stored) {
      Plain_Decode(s, engine, z, chunk.data());
      benchmark::DoNotOptimize(chunk.data());
    }
  }
  inflateEnd(&z);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
  state.SetLabel(Content_Label(state.range(0)));
}
BENCHMARK(BM_Imc_Plain_Chunk_Decompress)
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond);

// The same work as the sweep: every chunk decoded (zeros set, stored bytes copied) straight
// into the caller's window. Args: content, engine.
void BM_Imc_Plain_Chunk_Deliver(benchmark::State& state) {
  const auto engine = static_cast<uint8_t>(state.range(1));
  const auto& b = Content(state.range(0));
  const auto stored = Stored_Chunks(b, engine);
  z_stream z{};
  inflateInit2(&z, -15);
  Plain_Sweep(state, static_cast<int64_t>(b.size()), [&](uint8_t* window, int64_t at) {
    return Plain_Decode(stored[static_cast<size_t>(at / kChunk)], engine, z, window);
  });
  inflateEnd(&z);
}
BENCHMARK(BM_Imc_Plain_Chunk_Deliver)
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond);

// Args: content, 0 for IMZ or 1 for IMC engine 3.
void BM_Convert_Write(benchmark::State& state) {
  const bool imz = state.range(1) == 0;
  const std::string path = Temp_Name(imz ? ".w.imz" : ".w.imc");
  for (auto _ : state) {
    // Deleting the last pass's output is no part of converting.
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
    Write_Stream(path, imz ? TLZ4Stream::kDefaultSegmentSize : kSingleFileSegmentSize, 3,
                 state.range(0));
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * kImageBytes);
  state.SetLabel(std::string(imz ? "IMZ, " : "IMC engine 3, ") + Content_Label(state.range(0)));
}
BENCHMARK(BM_Convert_Write)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// LZ4_compress_default over the same bytes: as one block as IMZ stores them (Arg 0) and in
// 32 KiB chunks as IMC stores them (Arg 1). Args: content, piece.
void BM_Plain_Lz4_Compress(benchmark::State& state) {
  const auto& b = Content(state.range(0));
  const int piece = state.range(1) == 0 ? static_cast<int>(b.size()) : kChunk;
  std::vector<char> out(static_cast<size_t>(LZ4_compressBound(piece)));
  for (auto _ : state) {
    for (size_t c = 0; c < b.size(); c += static_cast<size_t>(piece))
      benchmark::DoNotOptimize(LZ4_compress_default(reinterpret_cast<const char*>(b.data() + c),
                                                    out.data(), piece,
                                                    static_cast<int>(out.size())));
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
  state.SetLabel(Content_Label(state.range(0)));
}
BENCHMARK(BM_Plain_Lz4_Compress)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// LZ4_compress_default over the same bytes with each result appended to a new file, the
// least any converter does. Args: content, piece as above.
void BM_Plain_Lz4_Compress_To_File(benchmark::State& state) {
  const auto& b = Content(state.range(0));
  const int piece = state.range(1) == 0 ? static_cast<int>(b.size()) : kChunk;
  const std::string path = Temp_Name(".plain");
  std::vector<char> out(static_cast<size_t>(LZ4_compressBound(piece)));
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
    const int h = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t c = 0; c < b.size(); c += static_cast<size_t>(piece)) {
      const int n = LZ4_compress_default(reinterpret_cast<const char*>(b.data() + c), out.data(),
                                         piece, static_cast<int>(out.size()));
      if (n <= 0 || write(h, out.data(), static_cast<size_t>(n)) != n)
        state.SkipWithError("cannot write");
    }
    close(h);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * kImageBytes);
  state.SetLabel(Content_Label(state.range(0)));
}
BENCHMARK(BM_Plain_Lz4_Compress_To_File)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
