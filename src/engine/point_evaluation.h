// TPointEvaluation: the cells a normal paint shows for the map points First..Last in one view
// (point i shows sector Offset + i * Step), evaluated before the points are painted by several
// workers side by side, for a first paint of a region whose cells are not in the value cache.
//
// The cells are those the paint would find asking the data source point by point: a point whose
// cell is cached asks nothing, a missing one makes the requests of Get_Item_From_Drive through
// the drive's read-ahead window. The window's path over the missing points is played first
// (TReadAheadModel), so each run of points starts in the state the points before it leave and a
// failed read-ahead gives the same zeros whoever reads it. Each worker reads through a duplicate
// of the drive and writes only the cells of its own points; the cells are stored in the cache
// afterwards, on the calling thread. A cancel keeps the cells of the points up to the first one
// not evaluated, as a paint cancelled there keeps them, and the paint shows those points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvel {

class TColors;
class TEvaluationMonitor;

class TPointEvaluation {
 public:
  // Points a worker takes at a time.
  static constexpr int64_t kRunPoints = 4096;
  // Fewer missing points than this are not worth starting threads for: they are painted one
  // by one.
  static constexpr int64_t kMinMissing = 16384;

  // Missing points of First..Last, counted up to Limit (the count stops there).
  static int64_t Count_Missing(const TColors& Colors, int View, int64_t Offset, int64_t Step,
                               int64_t First, int64_t Last, int64_t Limit);
  // Whether a paint of First..Last is worth evaluating with Jobs workers first: the drive can be
  // read from several threads, Jobs > 1 and at least kMinMissing points are missing.
  static bool Worth_It(const TColors& Colors, int View, int64_t Offset, int64_t Step, int64_t First,
                       int64_t Last, int Jobs);

  // Takes the cached cells of the points now. Neither Colors nor its drive is owned.
  TPointEvaluation(TColors& Colors, int View, int64_t Offset, int64_t Step, int64_t First,
                   int64_t Last);
  TPointEvaluation(const TPointEvaluation&) = delete;
  TPointEvaluation& operator=(const TPointEvaluation&) = delete;

  // Points a worker takes at a time (tests cut short runs); 0 restores kRunPoints.
  void Set_Run_Points(int64_t Points) { fRunPoints = Points > 0 ? Points : kRunPoints; }

  // Evaluates the missing points with up to Jobs workers, stores the cells of the points before
  // Reached() in the cache and leaves the drive's own window where the requests of those points
  // leave it. Monitor.Poll is asked with the point the work done reaches. False, with nothing
  // done, when fewer than two duplicates of the drive could be opened: the paint then asks
  // point by point. Errors of a worker propagate once all have ended, after the cells before
  // Reached() are stored.
  bool Run(int Jobs, TEvaluationMonitor& Monitor);
  // The first point whose cell is not known: Last + 1 once every point is.
  int64_t Reached() const { return fReached; }
  // The cell of a point before Reached(), 0 for a sector that cannot be read.
  uint8_t Cell(int64_t Point) const { return fCells[static_cast<size_t>(Point - fFirst)]; }

 private:
  // Whether point i (First..Last) is missing: its cell is due from the drive.
  bool Missing(int64_t Point) const { return fMissing[static_cast<size_t>(Point - fFirst)] != 0; }
  int64_t Sector(int64_t Point) const { return fOffset + Point * fStep; }
  // The cells computed for the points before Reached() into the cache.
  void Store() const;

  TColors& fColors;
  int fView;
  int64_t fOffset;
  int64_t fStep;
  int64_t fFirst;
  int64_t fLast;
  int64_t fRunPoints = kRunPoints;
  int64_t fReached;
  std::vector<uint8_t> fCells;
  std::vector<uint8_t> fMissing;
};

}  // namespace quarvel
