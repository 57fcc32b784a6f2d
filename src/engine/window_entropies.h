// TWindowEntropies: the entropies of the sectors of one read-ahead window buffer, kept by their
// position in the buffer. Views 0 and 1 both need a sector's entropy, and view 1 also the next
// sector's, which is the following sector's own: over consecutive sectors each entropy is then
// computed once instead of three times, with no copy or comparison of the sector's bytes. The
// buffer's bytes change only when the window is loaded (read, or filled with zeros after a
// failed read); Forget is called then, so an entropy is never given for other bytes than the
// ones it was computed from.
#pragma once

#include <array>
#include <cstdint>

#include "engine/read_ahead_model.h"
#include "engine/sector_entropy.h"

namespace quarvel {

class TWindowEntropies {
 public:
  // Window: the buffer of TReadAheadModel::kWindow sectors whose entropies are kept; not owned.
  explicit TWindowEntropies(const uint8_t* Window) : fWindow(Window) {}

  // Every entropy unknown: the buffer's bytes were replaced.
  void Forget() { fKnown.fill(false); }
  // The estimated entropy of the 512 bytes at Sector, with Bytes = Sector: valid only until
  // the buffer is loaded again. Bytes outside the buffer are evaluated each time.
  TSectorEntropy Entropy(const uint8_t* Sector);

 private:
  static constexpr int64_t kSectors = TReadAheadModel::kWindow;

  const uint8_t* fWindow;
  std::array<double, kSectors> fEntropy{};
  std::array<bool, kSectors> fKnown{};
};

}  // namespace quarvel
