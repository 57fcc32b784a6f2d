// What the map's sweep (Read_Fast through the 64-sector read-ahead window) and the viewer's
// cached access (Get_Read_Ptr, GetByte) cost per sector on a drive held in memory, so the figures
// show the drive layer itself and not a device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drive/memory_drive.h"

namespace {

using quarvel::TLowLevelDrive;

// The in-memory drive: the figures show the drive layer itself, not a device.
std::vector<uint8_t> Bench_Bytes(int64_t sectors) {
  std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 512);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
  return bytes;
}

constexpr int64_t kSectors = 1 << 16;  // 32 MiB

// The map's sweep: every sector in order, one transfer of 64 sectors per window.
void BM_Read_Fast_Sweep(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Bench_Bytes(kSectors));
  const uint8_t* p = nullptr;
  uint16_t code = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int64_t s = 0; s < kSectors; ++s) {
      drive.Read_Fast(64, s, false, p, code);
      sum += p[100];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSectors);
  state.SetBytesProcessed(state.iterations() * kSectors * 512);
}
BENCHMARK(BM_Read_Fast_Sweep)->Unit(benchmark::kMillisecond);

// A hit alone: sectors inside the current window.
void BM_Read_Fast_Hit(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Bench_Bytes(kSectors));
  const uint8_t* p = nullptr;
  uint16_t code = 0;
  drive.Read_Fast(64, 1000, false, p, code);
  int64_t s = 1000;
  for (auto _ : state) {
    drive.Read_Fast(64, s, false, p, code);
    benchmark::DoNotOptimize(p);
    s = s == 1063 ? 1000 : s + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read_Fast_Hit);

// Sectors inside a filled cache buffer.
void BM_Get_Read_Ptr_Hit(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Bench_Bytes(kSectors));
  uint16_t code = 0;
  drive.Get_Read_Ptr(1000, code);
  int64_t s = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drive.Get_Read_Ptr(s, code));
    s = s == 1063 ? 1000 : s + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Get_Read_Ptr_Hit);

// Every sector in order through the cache: a buffer fill every 64 sectors.
void BM_Get_Read_Ptr_Sweep(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Bench_Bytes(kSectors));
  uint16_t code = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int64_t s = 0; s < kSectors; ++s) sum += drive.Get_Read_Ptr(s, code)[100];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSectors);
}
BENCHMARK(BM_Get_Read_Ptr_Sweep)->Unit(benchmark::kMillisecond);

// The viewer's byte access, byte after byte.
void BM_GetByte(benchmark::State& state) {
  quarvel::TMemoryDrive drive(Bench_Bytes(kSectors));
  int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drive.GetByte(i));
    i = i == 64 * 512 * 4 - 1 ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetByte);

}  // namespace
