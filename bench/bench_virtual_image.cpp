// Reading virtual images from page-cached member images: a RAID 5 set with one member missing
// (every row rebuilt from parity), a RAID 6 set with two missing (P+Q over GF(2^8)), and a plain
// concatenation against the raw image it is made of.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <set>

#include "bench_image_file.h"
#include "image/image_drive_classes.h"
#include "image/img_file_drive.h"
#include "image/reed_solomon.h"
#include "image/scheduled_drive.h"

namespace {

using quarvel::bench::TBenchImageFile;

// Sector and block sizes in bytes; a block is the stripe unit Member_Fill and the cycle's
// blocksize share (128 sectors, 65536 bytes).
constexpr int64_t kSector = 512;
constexpr int64_t kBlockSectors = 128;
constexpr int64_t kBlockBytes = kBlockSectors * kSector;
// Each member image is 32 MiB, so a 4-member RAID 5 set exposes 3 × 32 MiB of data.
constexpr int64_t kMemberBytes = 32 << 20;
// Sectors per read in Read_Through: 256 sectors, 128 KiB.
constexpr int32_t kChunk = 256;

// The original disk: every 8-byte word a mix of its position, no two blocks alike.
void Original(int64_t offset, uint8_t* out, int64_t len) {
  // Words depend only on the absolute offset, so filling a region in pieces gives the same bytes
  // as filling it at once; len is stepped in 8s.
  for (int64_t i = 0; i < len; i += 8) {
    uint64_t z = static_cast<uint64_t>(offset + i) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(out + i, &z, 8);
  }
}

// Member Disk of an N-member set rotating left-symmetrically, with Parity 1 (P) or 2 (P, Q).
TBenchImageFile::TFill Member_Fill(int n, int parity, int disk) {
  // Each chunk is walked block by block, and the row comes from the absolute offset, so the parity
  // disk rotates from the last member down. Example n=4, parity 1: row 0 has p=3, and disk 1 holds
  // data block 1; row 1 has p=2, first=3, and disk 0 holds block (0-3+4)%4=1 of the row, global
  // block 1*3+1=4.
  return [=](int64_t offset, std::vector<uint8_t>& chunk) {
    // Scratch block, reused for each data block folded into a parity block.
    std::vector<uint8_t> data(kBlockBytes);
    for (int64_t at = 0; at < static_cast<int64_t>(chunk.size()); at += kBlockBytes) {
      const int64_t row = (offset + at) / kBlockBytes;
      const int p = n - 1 - static_cast<int>(row % n);
      const int q = (p + 1) % n;
      const int first = (p + parity) % n;
      uint8_t* out = chunk.data() + at;
      const int data_count = n - parity;
      const auto block_of = [&](int k) { return (row * data_count + k) * kBlockBytes; };
      // The P block takes every data block of the row with coefficient 1, and the Q block takes
      // data block k with coefficient GF_Pow2(k).
      if (disk == p || (parity == 2 && disk == q)) {
        std::memset(out, 0, kBlockBytes);
        for (int k = 0; k < data_count; ++k) {
          Original(block_of(k), data.data(), kBlockBytes);
          quarvel::GF_Mul_Xor(out, data.data(), static_cast<int>(kBlockBytes),
                              disk == p ? 1 : quarvel::GF_Pow2(k));
        }
      } else {
        Original(block_of((disk - first + n) % n), out, kBlockBytes);
      }
    }
  };
}

// Owns the member image files, so they outlive the document that names their paths.
struct TSet {
  std::vector<std::unique_ptr<TBenchImageFile>> Members;
  std::string Document;
};

// The stripes of the set with the members in Dropped (0-based) rebuilt.
TSet Make_Set(int n, int parity, std::set<int> dropped) {
  // Members are image files the shared drive list opens.
  quarvel::Register_Image_Drive_Classes();
  TSet set;
  for (int d = 0; d < n; ++d)
    set.Members.push_back(std::make_unique<TBenchImageFile>(
        "vim_member" + std::to_string(d), kMemberBytes, Member_Fill(n, parity, d)));
  // One drive element per member in order; a dropped member is written as NULL: in place of its
  // path.
  std::string doc = "<virtualimage><loop>";
  for (int d = 0; d < n; ++d)
    doc +=
        "<drive>" + (dropped.count(d) ? std::string("NULL:") : set.Members[d]->Path()) + "</drive>";
  doc += "<cycle blocksize=\"" + std::to_string(kBlockSectors) + "\">";
  // One stripe per row, using the same p = n-1-r rotation as Member_Fill, so each element's member
  // number points at the data block that Member_Fill wrote there.
  for (int r = 0; r < n; ++r) {
    const int p = n - 1 - r;
    const int q = (p + 1) % n;
    std::string stripe;
    for (int k = 0; k < n - parity; ++k) {
      const int disk = (p + parity + k) % n;
      std::string e;
      if (!dropped.count(disk)) {
        e = std::to_string(disk + 1);
      } else if (parity == 1) {
        for (int d = 0; d < n; ++d)
          if (d != disk) e += (e.empty() ? "" : "X") + std::to_string(d + 1);
      } else {
        // For two parities, the data members then P and Q are joined by R, with ! for the member
        // wanted and ? for another missing one. Example n=5, dropped {0,3}, row 0: p=4, q=0, data
        // disks 1,2,3, so disk 3 becomes 2R3R!R5R?.
        auto token = [&](int d) {
          return d == disk ? std::string("!") : dropped.count(d) ? "?" : std::to_string(d + 1);
        };
        for (int j = 0; j < n - parity; ++j) e += token((p + parity + j) % n) + "R";
        e += token(p) + "R" + token(q);
      }
      stripe += (k ? "," : "") + e;
    }
    doc += "<stripe>" + stripe + "</stripe>";
  }
  set.Document = doc + "</cycle></loop></virtualimage>";
  return set;
}

void Read_Through(benchmark::State& state, quarvel::TLowLevelDrive& drive) {
  // A drive that reports zero sectors is taken as a failed open, and the run is skipped rather
  // than timed.
  if (drive.Total_Sectors() == 0) {
    state.SkipWithError("the virtual image did not open");
    return;
  }
  std::vector<uint8_t> buf(kChunk * kSector);
  const int64_t total = drive.Total_Sectors();
  for (auto _ : state) {
    // Only whole 256-sector chunks are read; the byte count on 308 leaves out the same tail.
    for (int64_t s = 0; s + kChunk <= total; s += kChunk) {
      uint16_t code = 0;
      if (!drive.Read(s, kChunk, buf.data(), code)) state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * (total / kChunk) * kChunk * kSector);
}

void BM_Raid5_OneMemberMissing(benchmark::State& state) {
  // Static, so the member files are written once and shared by every run; the virtual image is
  // reopened on each call.
  static const TSet set = Make_Set(4, 1, {1});
  auto vim = quarvel::TScheduledDrive::Create_From_String("raid5.vim", set.Document);
  Read_Through(state, *vim);
}
BENCHMARK(BM_Raid5_OneMemberMissing)->Unit(benchmark::kMillisecond);

void BM_Raid6_TwoMembersMissing(benchmark::State& state) {
  static const TSet set = Make_Set(5, 2, {0, 3});
  auto vim = quarvel::TScheduledDrive::Create_From_String("raid6.vim", set.Document);
  Read_Through(state, *vim);
}
BENCHMARK(BM_Raid6_TwoMembersMissing)->Unit(benchmark::kMillisecond);

// The second half continues Original at the first half's end, so together the halves hold one
// continuous 128 MiB disk. The concatenation therefore reads the same bytes as the raw pair.
const TBenchImageFile& Raw_Half(int half) {
  static const TBenchImageFile a("vim_half0", kMemberBytes * 2,
                                 [](int64_t o, std::vector<uint8_t>& c) {
                                   Original(o, c.data(), static_cast<int64_t>(c.size()));
                                 });
  static const TBenchImageFile b(
      "vim_half1", kMemberBytes * 2, [](int64_t o, std::vector<uint8_t>& c) {
        Original(o + kMemberBytes * 2, c.data(), static_cast<int64_t>(c.size()));
      });
  return half ? b : a;
}

// Baseline: the two halves read directly as image files, in the same chunks the virtual images
// use.
void BM_Raw_Images(benchmark::State& state) {
  quarvel::TImgFileDrive a(Raw_Half(0).Path());
  quarvel::TImgFileDrive b(Raw_Half(1).Path());
  std::vector<uint8_t> buf(kChunk * kSector);
  for (auto _ : state) {
    for (auto* drive : {&a, &b})
      for (int64_t s = 0; s + kChunk <= drive->Total_Sectors(); s += kChunk) {
        uint16_t code = 0;
        if (!drive->Read(s, kChunk, buf.data(), code)) state.SkipWithError("read failed");
      }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * (a.Total_Sectors() + b.Total_Sectors()) * kSector);
}
BENCHMARK(BM_Raw_Images)->Unit(benchmark::kMillisecond);

void BM_Concatenation(benchmark::State& state) {
  quarvel::Register_Image_Drive_Classes();
  // Two drives with no loop or cycle: the halves read one after the other.
  const std::string doc = "<virtualimage><drive>" + Raw_Half(0).Path() + "</drive><drive>" +
                          Raw_Half(1).Path() + "</drive></virtualimage>";
  auto vim = quarvel::TScheduledDrive::Create_From_String("concat.vim", doc);
  Read_Through(state, *vim);
}
BENCHMARK(BM_Concatenation)->Unit(benchmark::kMillisecond);

}  // namespace
