// Every view of any 512 bytes gives a cell in range, without reading outside the sector.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/sector_statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarvel;
  // An exact-size heap copy lets AddressSanitizer see any read past the sector.
  auto sector = std::make_unique<uint8_t[]>(kSectorSize);
  std::memset(sector.get(), 0, kSectorSize);
  std::memcpy(sector.get(), data, size < kSectorSize ? size : kSectorSize);
  for (int view = -1; view <= kViewCount; ++view) {
    const int cell = View_Value_Of_Buffer(view, sector.get());
    const bool computed =
        view == vwEntropy || view == vwDataType || view == vwMean || view == vwDominantFrequency;
    if (computed ? (cell < 1 || cell > 255) : cell != 0) std::abort();
  }
  return 0;
}
