#include "engine/point_evaluation.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stop_token>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/parallel_runs.h"
#include "engine/read_ahead_model.h"
#include "engine/read_ahead_reader.h"
#include "engine/sector_statistics.h"

namespace quarvel {

namespace {

// The views whose requests TReadAheadModel::Pass_Sector would play; unused here, where every
// request is played one by one.
constexpr uint32_t kAllViews = (1u << kViewCount) - 1;

bool Cell_Missing(const TColors& Colors, int View, int64_t Sector) {
  // A sector before the window has no cell and asks nothing: it paints as unreadable.
  return Sector >= Colors.Get_FromSector() &&
         Colors.Get_Cache().Get_Item(Sector - Colors.Get_FromSector(), View) == 0;
}

}  // namespace

int64_t TPointEvaluation::Count_Missing(const TColors& Colors, int View, int64_t Offset,
                                        int64_t Step, int64_t First, int64_t Last, int64_t Limit) {
  int64_t count = 0;
  for (int64_t p = First; p <= Last && count < Limit; ++p)
    if (Cell_Missing(Colors, View, Offset + p * Step)) ++count;
  return count;
}

bool TPointEvaluation::Worth_It(const TColors& Colors, int View, int64_t Offset, int64_t Step,
                                int64_t First, int64_t Last, int Jobs) {
  return Jobs > 1 && Last - First + 1 >= kMinMissing && Colors.Get_Drive()->Reads_In_Parallel() &&
         Count_Missing(Colors, View, Offset, Step, First, Last, kMinMissing) >= kMinMissing;
}

TPointEvaluation::TPointEvaluation(TColors& Colors, int View, int64_t Offset, int64_t Step,
                                   int64_t First, int64_t Last)
    : fColors(Colors),
      fView(View),
      fOffset(Offset),
      fStep(Step),
      fFirst(First),
      fLast(std::max(Last, First - 1)),
      fReached(First),
      fCells(static_cast<size_t>(fLast - First + 1), 0),
      fMissing(fCells.size(), 0) {
  for (int64_t p = fFirst; p <= fLast; ++p) {
    const auto k = static_cast<size_t>(p - fFirst);
    if (Cell_Missing(Colors, View, Sector(p)))
      fMissing[k] = 1;
    else if (Sector(p) >= Colors.Get_FromSector())
      fCells[k] = Colors.Get_Cache().Get_Item(Sector(p) - Colors.Get_FromSector(), View);
  }
}

void TPointEvaluation::Store() const {
  TClsCache& cache = fColors.Get_Cache();
  const int64_t from = fColors.Get_FromSector();
  for (int64_t p = fFirst; p < fReached; ++p) {
    const uint8_t cell = Cell(p);
    if (cell != 0 && Missing(p)) cache.Put_Item(Sector(p) - from, fView, cell);
  }
}

bool TPointEvaluation::Run(int Jobs, TEvaluationMonitor& Monitor) {
  if (fLast < fFirst) {
    fReached = fFirst;
    return true;
  }
  TLowLevelDrive& drive = *fColors.Get_Drive();
  const int64_t total = drive.Total_Sectors();
  const int64_t runs = (fLast - fFirst) / fRunPoints + 1;
  const auto workers = static_cast<int>(std::min<int64_t>(Jobs, runs));
  if (workers < 2 || !drive.Reads_In_Parallel()) return false;

  // Duplicates are opened here, on the calling thread: opening may ask the user.
  std::vector<std::unique_ptr<TLowLevelDrive>> drives;
  std::vector<std::unique_ptr<TReadAheadReader>> readers;
  for (int i = 0; i < workers; ++i) {
    auto copy = drive.Duplicate_Instance();
    if (!copy || !copy->Is_Open() || copy->Total_Sectors() != total) break;
    readers.push_back(std::make_unique<TReadAheadReader>(*copy));
    drives.push_back(std::move(copy));
  }
  if (drives.size() < 2) return false;

  // The requests of a missing point, as Get_Item_From_Drive makes them.
  const auto play = [&](TReadAheadModel& Model, int64_t From, int64_t To) {
    for (int64_t p = From; p < To; ++p) {
      if (!Missing(p)) continue;
      Model.Request(Sector(p));
      if (fView == vwEntropyDiff) Model.Request(Sector(p) + 1);
    }
  };
  const auto run_first = [&](int64_t Run) { return fFirst + Run * fRunPoints; };
  const auto run_last = [&](int64_t Run) {
    return std::min(fLast, run_first(Run) + fRunPoints - 1);
  };

  // Where the window stands when each run starts; and where each run got to.
  std::vector<int64_t> entries(static_cast<size_t>(runs));
  std::vector<int64_t> ends(static_cast<size_t>(runs));
  TReadAheadModel model(kAllViews, total, TReadAheadReader::Drive_Window(drive));
  for (int64_t k = 0; k < runs; ++k) {
    entries[static_cast<size_t>(k)] = model.Start();
    ends[static_cast<size_t>(k)] = run_first(k);
    play(model, run_first(k), run_last(k) + 1);
  }
  const int64_t end_window = model.Start();

  // The points up to the first one not evaluated are known, and only their cells are stored:
  // the cache and the drive's window are then those of a paint stopped at that point, and a
  // later paint finds what an uninterrupted one finds. Cells of later runs are dropped, since a
  // cached cell makes no request and would change the window's path for the points around it.
  const auto finish = [&] {
    fReached = fLast + 1;
    for (int64_t k = 0; k < runs; ++k) {
      if (ends[static_cast<size_t>(k)] > run_last(k)) continue;
      fReached = ends[static_cast<size_t>(k)];
      break;
    }
    Store();
  };
  try {
    Run_In_Parallel(
        static_cast<int>(drives.size()), runs,
        [&](int Worker, int64_t Run, const std::stop_token& Stop, std::atomic<int64_t>& Done) {
          TReadAheadReader& reader = *readers[static_cast<size_t>(Worker)];
          reader.Restart(entries[static_cast<size_t>(Run)]);
          const int64_t first = run_first(Run);
          const int64_t last = run_last(Run);
          int64_t reported = first;
          int64_t p = first;
          for (; p <= last; ++p) {
            if ((p - first) % TReadAheadModel::kWindow == 0) {
              if (Stop.stop_requested()) break;
              Done.fetch_add(p - reported, std::memory_order_relaxed);
              reported = p;
            }
            if (Missing(p))
              fCells[static_cast<size_t>(p - fFirst)] = reader.Cell(Sector(p), fView, true);
          }
          Done.fetch_add(p - reported, std::memory_order_relaxed);
          ends[static_cast<size_t>(Run)] = p;
        },
        Monitor, fFirst);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  // The drive's own window stands where the requests of the points before Reached leave it.
  if (fReached > fLast) {
    TReadAheadReader::Move_Drive_Window(drive, end_window);
  } else {
    const int64_t k = (fReached - fFirst) / fRunPoints;
    TReadAheadModel reached(kAllViews, total, entries[static_cast<size_t>(k)]);
    play(reached, run_first(k), fReached);
    TReadAheadReader::Move_Drive_Window(drive, reached.Start());
  }
  return true;
}

}  // namespace quarvel
