// TReadAheadModel: where the drive's read-ahead window stands while a whole-drive evaluation
// walks its sectors, played without reading. Every view of a sector reads that sector through
// the window, view 1 also the next one; a request outside the window moves the window to the
// requested sector. Which request moved the window decides which cells a failed read leaves at
// 0 and which ones read the zeros the failed window holds, so the cells of an evaluation follow
// from the window's path. Played from the first sector, the path is known at every sector
// without reading one: a run of sectors can start anywhere, in any thread, in the state an
// evaluation of everything before it would have left, and evaluations that skip sectors already
// computed still find the same cells for the others.
#pragma once

#include <cstdint>

namespace quarvel {

class TReadAheadModel {
 public:
  // Sectors of the window.
  static constexpr int64_t kWindow = 64;

  // An evaluation of the views whose bit is set in Views over a drive of TotalSectors sectors,
  // whose window starts at WindowStart (-1: empty).
  TReadAheadModel(uint32_t Views, int64_t TotalSectors, int64_t WindowStart)
      : fViews(Views), fTotal(TotalSectors), fStart(WindowStart) {}

  // One request for Sector. True when it moved the window: this request is the one that reads
  // it. A sector outside the drive moves nothing (it cannot be read at all).
  bool Request(int64_t Sector) {
    if (Sector >= fTotal || Sector < 0) return false;
    if (fStart >= 0 && Sector >= fStart && Sector - fStart < kWindow) return false;
    fStart = Sector;
    return true;
  }
  // The requests every chosen view of Sector makes, in view order.
  void Pass_Sector(int64_t Sector);
  // The requests of sectors First..Last - 1, in order. Stretches inside the window move nothing
  // and are stepped over, and once the window's path repeats itself it is followed period by
  // period, so crossing a drive of billions of sectors takes a moment.
  void Pass_Sectors(int64_t First, int64_t Last);

  // First sector of the window; -1 while it is empty.
  int64_t Start() const { return fStart; }
  int64_t Total_Sectors() const { return fTotal; }
  uint32_t Views() const { return fViews; }

 private:
  // Whether no request of Sector can move the window.
  bool Quiet(int64_t Sector) const {
    return fStart >= 0 && Sector >= fStart && Sector + 1 - fStart < kWindow;
  }

  uint32_t fViews;
  int64_t fTotal;
  int64_t fStart;
};

}  // namespace quarvel
