// TSectorEntropy: the entropy of a whole sector as the cells of views 0 and 1 use it.
#pragma once

#include <cstdint>

namespace quarvel {

// An estimate of Entropy_Of_Buffer(Bytes, 512), within kEntropyEstimateError of it, and the
// sector's bytes, which are read again only where the estimate lies too near the edge of a cell
// to decide it. Bytes must stay as they were as long as the estimate is used.
struct TSectorEntropy {
  double Estimate = 0.0;
  const uint8_t* Bytes = nullptr;
};

}  // namespace quarvel
