#include "engine/window_entropies.h"

#include <functional>

#include "engine/sector_statistics.h"

namespace quarvel {

TSectorEntropy TWindowEntropies::Entropy(const uint8_t* Sector) {
  // Compared as addresses of one buffer only where that is sure to be meaningful.
  const std::less<const uint8_t*> before;
  if (before(Sector, fWindow) || !before(Sector, fWindow + kSectors * kSectorSize))
    return Estimate_Sector_Entropy(Sector);
  const int64_t offset = Sector - fWindow;
  if (offset % kSectorSize != 0) return Estimate_Sector_Entropy(Sector);
  const auto k = static_cast<size_t>(offset / kSectorSize);
  if (!fKnown[k]) {
    fEntropy[k] = Estimate_Sector_Entropy(Sector).Estimate;
    fKnown[k] = true;
  }
  return {fEntropy[k], Sector};
}

}  // namespace quarvel
