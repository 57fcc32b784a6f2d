// RAID geometry detection over four members of a RAID 5 set (left-asymmetric, 64 KiB blocks):
// the whole detection from reading the sample to the file-system checks, for two sample sizes.
// The detection reads a bounded sample of each member, so its time does not grow with the
// members' size: 4 x 1 GiB members cost what 4 x 48 MiB members cost here, plus reading the
// sample from the disk instead of memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/memory_drive.h"
#include "image/reed_solomon.h"
#include "raid/raid_detector.h"
#include "raid/raid_layout.h"

namespace {

constexpr int kDisks = 4;
constexpr int32_t kBlockSectors = 128;
constexpr size_t kBlockBytes = kBlockSectors * size_t{512};
constexpr size_t kMemberBytes = size_t{48} << 20;

uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The volume: regions of about 20 KiB (not aligned to any block size) of zeros, text, random
// bytes or fixed-size records, drawn from the region's number.
void Volume_Block(int64_t block, uint8_t* out) {
  constexpr uint64_t kRegion = 20011;
  for (size_t i = 0; i < kBlockBytes; ++i) {
    const uint64_t at = static_cast<uint64_t>(block) * kBlockBytes + i;
    const uint64_t id = at / kRegion;
    switch (Mix(id) % 4) {
      case 0:
        out[i] = 0;
        break;
      case 1:
        out[i] = static_cast<uint8_t>("the sector map of a volume "[Mix(id * 977 + at / 5) % 27]);
        break;
      case 2:
        out[i] = static_cast<uint8_t>(Mix(id * 131071 + at));
        break;
      default:
        out[i] = static_cast<uint8_t>(at % 48 < 8 ? at / 48 : 0x20);
        break;
    }
  }
}

std::vector<std::unique_ptr<quarvel::TMemoryDrive>> Members() {
  const quarvel::TRaidLayout layout(quarvel::TRaidLevel::Raid5,
                                    quarvel::TParityRotation::LeftAsymmetric, kDisks);
  std::vector<std::vector<uint8_t>> bytes(kDisks, std::vector<uint8_t>(kMemberBytes));
  std::vector<uint8_t> data(kBlockBytes);
  const int64_t rows = static_cast<int64_t>(kMemberBytes / kBlockBytes);
  for (int64_t r = 0; r < rows; ++r) {
    const quarvel::TRaidRow& row = layout.Row(r);
    uint8_t* parity = bytes[static_cast<size_t>(row.P)].data() + r * kBlockBytes;
    for (size_t k = 0; k < row.Data.size(); ++k) {
      uint8_t* out = bytes[static_cast<size_t>(row.Data[k])].data() + r * kBlockBytes;
      Volume_Block(r * static_cast<int64_t>(row.Data.size()) + static_cast<int64_t>(k), out);
      quarvel::GF_Mul_Xor(parity, out, static_cast<int>(kBlockBytes), 1);
    }
  }
  std::vector<std::unique_ptr<quarvel::TMemoryDrive>> drives;
  // Handed over in shuffled order, as a user would.
  for (const int d : {2, 0, 3, 1})
    drives.push_back(
        std::make_unique<quarvel::TMemoryDrive>(std::move(bytes[static_cast<size_t>(d)])));
  return drives;
}

void BM_Raid_Detect(benchmark::State& state) {
  static const auto drives = Members();
  std::vector<quarvel::TLowLevelDrive*> members;
  for (const auto& d : drives) members.push_back(d.get());
  quarvel::TRaidOptions options;
  options.SampleSectors = state.range(0);
  bool found = false;
  for (auto _ : state) {
    const quarvel::TRaidReport report = quarvel::TRaidDetector(members, options).Detect();
    found = !report.Candidates.empty() && report.Candidates[0].BlockSectors == kBlockSectors &&
            report.Candidates[0].Rotation == quarvel::TParityRotation::LeftAsymmetric &&
            report.Candidates[0].Disks == std::vector<int>{1, 3, 0, 2};
    benchmark::DoNotOptimize(report);
    if (!found && !report.Candidates.empty())
      state.SetLabel("found " + report.Candidates[0].Summary());
  }
  state.counters["found"] = found ? 1 : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 512 * kDisks);
}
BENCHMARK(BM_Raid_Detect)->Arg(65536)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
