// TWholeDriveEvaluation: one evaluation of every sector of a drive's window for a set of views,
// into the value cache of the view data source, on as many cores as it is given.
//
// The cells of every chosen view are prepared before any sector is read. The window is cut into
// runs; each worker thread takes the next run, reads it through a duplicate of the drive (a read
// path of its own) and stores the cells of that run only, with no lock. A run starts in the
// read-ahead state an evaluation of everything before it leaves (TReadAheadModel), so the cells
// are the same whatever the number of workers, the run length or the order runs finish in.
// Drives whose duplicates cannot be read side by side (Reads_In_Parallel) are evaluated by one
// worker on the calling thread, in sector order, as before. The calling thread shows progress
// and watches for a cancel; cancelling stops every worker at its next window, and the cells
// computed so far stay. Blocks prepared but never stored into are given back afterwards, so the
// cache holds what a one-by-one evaluation would have made.
#pragma once

#include <cstdint>

#include "engine/evaluation_monitor.h"

namespace quarvel {

class TClsCache;
class TLowLevelDrive;

class TWholeDriveEvaluation {
 public:
  // Sectors of one run when none is set: 1,024 read-ahead windows.
  static constexpr int64_t kDefaultRunLength = 65536;
  // The read buffer a worker takes.
  static constexpr int64_t kWorkerBytes = 64 * 512;

  // Sectors From..To of Drive into Cache (relative to From), the views whose bit is set in
  // Views (bits of views outside 0..4 are ignored). Neither Cache nor Drive is owned.
  TWholeDriveEvaluation(TClsCache& Cache, TLowLevelDrive& Drive, int64_t From, int64_t To,
                        uint32_t Views);

  // Workers a run with Jobs asked for uses: at most Jobs and the number of runs, 1 for a drive
  // that cannot be read from several threads or when no view is chosen.
  int Workers(int Jobs) const;
  // Bytes of memory the run takes beyond what it has now: a block of cells for every chosen
  // view and block of the window not yet in the cache, and each worker's read buffer.
  int64_t Memory_Needed(int Jobs) const;
  void Set_Run_Length(int64_t Sectors) { fRunLength = Sectors > 0 ? Sectors : kDefaultRunLength; }

  // Evaluates with Workers(Jobs) workers. Errors of a worker stop the others and propagate
  // from here once all have ended; the cells stored until then stay either way.
  void Run(int Jobs, TEvaluationMonitor& Monitor);

 private:
  int64_t Run_Count() const;

  TClsCache& fCache;
  TLowLevelDrive& fDrive;
  int64_t fFrom;
  int64_t fTo;
  uint32_t fViews;
  int64_t fRunLength = kDefaultRunLength;
};

}  // namespace quarvel
