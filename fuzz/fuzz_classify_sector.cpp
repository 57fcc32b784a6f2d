// Arbitrary bytes as a sector: the classifier must stay inside the 512 bytes it is given and
// answer with one of the classes it can return.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/sector_classifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly one sector, so any read past its end hits a redzone.
  auto sector = std::make_unique<uint8_t[]>(quarvel::kClassifiedSectorSize);
  std::memcpy(sector.get(), data, std::min<size_t>(size, quarvel::kClassifiedSectorSize));

  const uint8_t cls = quarvel::Classify_Sector(sector.get());
  switch (cls) {
    case 0:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
      break;
    default:
      std::abort();
  }
  const int dir = quarvel::Analyze_Dir_Sector(sector.get());
  if (dir < 0 || dir > 3) std::abort();
  // Directory sectors are recognised before anything but the boot signature.
  const bool boot = sector[510] == 0x55 && sector[511] == 0xAA;
  if (!boot && (dir == 2 || dir == 3) && cls != dir) std::abort();
  return 0;
}
