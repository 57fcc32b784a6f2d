#include "engine/read_ahead_model.h"

#include <algorithm>
#include <bit>

#include "engine/sector_statistics.h"

namespace quarvel {

void TReadAheadModel::Pass_Sector(int64_t Sector) {
  for (uint32_t left = fViews; left != 0; left &= left - 1) {
    Request(Sector);
    if (std::countr_zero(left) == vwEntropyDiff) Request(Sector + 1);
  }
}

void TReadAheadModel::Pass_Sectors(int64_t First, int64_t Last) {
  if (fViews == 0) return;
  // Where the window stood, relative to the sector about to be played, the last time it moved.
  int64_t last_offset = -1;
  int64_t last_sector = -1;
  int64_t s = First;
  while (s < Last) {
    if (Quiet(s)) {
      s = std::min(Last, fStart + kWindow - 1);
      continue;
    }
    const int64_t before = fStart;
    Pass_Sector(s);
    ++s;
    if (fStart == before) continue;
    // The path depends only on the distance between the sector and the window's start (away
    // from the drive's end, where requests start to fail): the same distance after a move as
    // after the one before means the path repeats with that period from here on.
    const int64_t offset = s - fStart;
    if (offset == last_offset && s > last_sector) {
      const int64_t period = s - last_sector;
      // Keep two windows clear of the drive's end, where the path changes.
      const int64_t room = std::min(Last, fTotal - 2 * kWindow) - s;
      if (room > period) {
        const int64_t periods = room / period;
        s += periods * period;
        fStart += periods * period;
      }
    }
    last_offset = offset;
    last_sector = s;
  }
}

}  // namespace quarvel
