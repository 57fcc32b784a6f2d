/*
 * Keeps unreadable sectors in a ring of kCapacity slots that is searched linearly; once it is
 * full, each new entry overwrites the oldest.
 */
#include "engine/bad_sector_memo.h"

namespace quarvel {

bool TBadSectorMemo::Find(int64_t Sector, uint16_t& Code) const {
  for (int i = 0; i < fCount; ++i)
    if (fSectors[i] == Sector) {
      Code = fCodes[i];
      return true;
    }
  return false;
}

void TBadSectorMemo::Add(int64_t Sector, uint16_t Code) {
  uint16_t known = 0;
  // A sector already known keeps its first code, so a repeated sector never takes a second slot.
  if (Find(Sector, known)) return;
  fSectors[fNext] = Sector;
  fCodes[fNext] = Code;
  fNext = (fNext + 1) % kCapacity;
  if (fCount < kCapacity) ++fCount;
}

void TBadSectorMemo::Clear() {
  fCount = 0;
  fNext = 0;
}

}  // namespace quarvel
