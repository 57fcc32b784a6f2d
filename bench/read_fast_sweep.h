// The map's way through a drive: Read_Fast with a 64-sector window over every sector in turn,
// as many times as the benchmark asks, counting the bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "drive/low_level_drive.h"

namespace quarvel::bench {

// One pass over every sector; false when a read failed.
inline bool Read_Fast_Pass(TLowLevelDrive& drive, uint64_t& checksum) {
  const int64_t sectors = drive.Total_Sectors();
  for (int64_t s = 0; s < sectors; ++s) {
    const uint8_t* p = nullptr;
    uint16_t code = 0;
    if (!drive.Read_Fast(64, s, false, p, code)) return false;
    checksum += p[0] + p[511];
  }
  return true;
}

inline void Read_Fast_Sweep(benchmark::State& state, TLowLevelDrive& drive) {
  uint64_t checksum = 0;
  for (auto _ : state) {
    if (!Read_Fast_Pass(drive, checksum)) {
      state.SkipWithError("read failed");
      return;
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * drive.Total_Sectors() * 512);
}

}  // namespace quarvel::bench
