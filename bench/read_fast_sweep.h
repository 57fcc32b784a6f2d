// The map's way through a drive: Read_Fast with a 64-sector window over every sector in turn,
// as many times as the benchmark asks, counting the bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "drive/low_level_drive.h"

namespace quarvel::bench {

inline void Read_Fast_Sweep(benchmark::State& state, TLowLevelDrive& drive) {
  const int64_t sectors = drive.Total_Sectors();
  uint64_t checksum = 0;
  for (auto _ : state) {
    for (int64_t s = 0; s < sectors; ++s) {
      const uint8_t* p = nullptr;
      uint16_t code = 0;
      if (!drive.Read_Fast(64, s, false, p, code)) {
        state.SkipWithError("read failed");
        return;
      }
      checksum += p[0] + p[511];
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(state.iterations() * sectors * 512);
}

}  // namespace quarvel::bench
