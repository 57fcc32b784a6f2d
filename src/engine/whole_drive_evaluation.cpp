#include "engine/whole_drive_evaluation.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "drive/low_level_drive.h"
#include "engine/cls_cache.h"
#include "engine/cls_item.h"
#include "engine/parallel_runs.h"
#include "engine/read_ahead_model.h"
#include "engine/read_ahead_reader.h"
#include "engine/run_evaluator.h"

namespace quarvel {

namespace {

constexpr uint32_t kAllViews = (1u << kViewCount) - 1;

// The blocks of one evaluation, made before it starts and given back afterwards where nothing
// was stored: the cache then looks as if the cells had been stored one by one.
class TReservation {
 public:
  TReservation(TClsCache& Cache, int64_t From, int64_t To, uint32_t Views)
      : fCache(Cache), fViews(Views), fBefore(Cache.Shape()) {
    fCells.Origin = From;
    fCells.FirstBlock = 0;
    fCells.BlockCount = Views == 0 ? 0 : (To - From) / TClsItem::kBlockEntries + 1;
    fCreated.assign(static_cast<size_t>(kViewCount * fCells.BlockCount), 0);
    try {
      for (uint32_t left = Views; left != 0; left &= left - 1) {
        const int view = std::countr_zero(left);
        auto& blocks = fCells.Views[static_cast<size_t>(view)];
        blocks.resize(static_cast<size_t>(fCells.BlockCount));
        for (int64_t b = 0; b < fCells.BlockCount; ++b) {
          bool created = false;
          blocks[static_cast<size_t>(b)] = fCache.Reserve_Block(view, b, created);
          fCreated[static_cast<size_t>(view * fCells.BlockCount + b)] = created;
        }
      }
    } catch (...) {
      Release({});
      throw;
    }
  }
  TReservation(const TReservation&) = delete;
  TReservation& operator=(const TReservation&) = delete;

  const TCellBlocks& Cells() const { return fCells; }

  // Gives back every block made here that no worker stored into (Stored: per view and block).
  void Release(const std::vector<uint8_t>& Stored) {
    for (uint32_t left = fViews; left != 0; left &= left - 1) {
      const int view = std::countr_zero(left);
      for (int64_t b = 0; b < fCells.BlockCount; ++b) {
        const auto k = static_cast<size_t>(view * fCells.BlockCount + b);
        if (fCreated[k] && (k >= Stored.size() || !Stored[k])) fCache.Drop_Block(view, b);
      }
    }
    fCache.Restore_Shape(fBefore);
  }

 private:
  TClsCache& fCache;
  uint32_t fViews;
  TClsCache::TShape fBefore;
  TCellBlocks fCells;
  std::vector<uint8_t> fCreated;
};

void Merge_Stored(std::vector<uint8_t>& Into, const std::vector<uint8_t>& From) {
  if (Into.size() < From.size()) Into.resize(From.size(), 0);
  for (size_t k = 0; k < From.size(); ++k) Into[k] |= From[k];
}

// The hook of a one-worker run: the monitor's question before every sector.
class TMonitorHook : public TSectorHook {
 public:
  explicit TMonitorHook(TEvaluationMonitor& Monitor) : fMonitor(Monitor) {}
  bool Go_On(int64_t Sector) override { return fMonitor.Before_Sector(Sector); }

 private:
  TEvaluationMonitor& fMonitor;
};

// One worker's drive instance and evaluator.
struct TWorkerSlot {
  std::unique_ptr<TLowLevelDrive> Drive;
  std::unique_ptr<TRunEvaluator> Evaluator;
};

}  // namespace

TWholeDriveEvaluation::TWholeDriveEvaluation(TClsCache& Cache, TLowLevelDrive& Drive, int64_t From,
                                             int64_t To, uint32_t Views)
    : fCache(Cache), fDrive(Drive), fFrom(From), fTo(To), fViews(Views & kAllViews) {}

int64_t TWholeDriveEvaluation::Run_Count() const {
  if (fTo < fFrom) return 0;
  return (fTo - fFrom) / fRunLength + 1;
}

int TWholeDriveEvaluation::Workers(int Jobs) const {
  if (Jobs <= 1 || fViews == 0 || !fDrive.Reads_In_Parallel()) return 1;
  return static_cast<int>(std::min<int64_t>(Jobs, std::max<int64_t>(Run_Count(), 1)));
}

int64_t TWholeDriveEvaluation::Memory_Needed(int Jobs) const {
  int64_t bytes = int64_t{Workers(Jobs)} * kWorkerBytes;
  if (fTo < fFrom || fViews == 0) return bytes;
  const int64_t blocks = (fTo - fFrom) / TClsItem::kBlockEntries + 1;
  for (uint32_t left = fViews; left != 0; left &= left - 1) {
    const int view = std::countr_zero(left);
    // Blocks beyond int range cannot exist yet: Has_Block is asked only for those that can.
    for (int64_t b = 0; b < blocks; ++b)
      if (b > INT32_MAX || !fCache.Has_Block(view, static_cast<int>(b)))
        bytes += TClsItem::kBlockEntries;
  }
  return bytes;
}

void TWholeDriveEvaluation::Run(int Jobs, TEvaluationMonitor& Monitor) {
  if (fTo < fFrom) return;
  TReservation reservation(fCache, fFrom, fTo, fViews);
  std::vector<uint8_t> stored;
  const int64_t total = fDrive.Total_Sectors();

  // Duplicates are opened here, on the calling thread: opening may ask the user.
  std::vector<std::unique_ptr<TWorkerSlot>> slots;
  try {
    const int workers = Workers(Jobs);
    for (int i = 0; workers > 1 && i < workers; ++i) {
      auto drive = fDrive.Duplicate_Instance();
      if (!drive || !drive->Is_Open() || drive->Total_Sectors() != total) break;
      auto slot = std::make_unique<TWorkerSlot>();
      slot->Drive = std::move(drive);
      slots.push_back(std::move(slot));
    }
  } catch (...) {
    reservation.Release({});
    throw;
  }

  if (slots.size() < 2) {
    // One worker, in sector order on this thread, reading through the drive itself.
    slots.clear();
    TRunEvaluator evaluator(fDrive, reservation.Cells(), fViews);
    TMonitorHook hook(Monitor);
    const int64_t entry = TReadAheadReader::Drive_Window(fDrive);
    try {
      evaluator.Evaluate(fFrom, fTo, entry, std::stop_token(), &hook, nullptr);
    } catch (...) {
      reservation.Release(evaluator.Stored());
      throw;
    }
    reservation.Release(evaluator.Stored());
    // The drive's own window ends where a one-by-one evaluation leaves it.
    if (fViews != 0) TReadAheadReader::Move_Drive_Window(fDrive, evaluator.Window_Start());
    return;
  }

  // Where the window stands when each run starts, and after the last one.
  const int64_t runs = Run_Count();
  std::vector<int64_t> entries;
  int64_t end = -1;
  try {
    entries.resize(static_cast<size_t>(runs));
    TReadAheadModel model(fViews, total, TReadAheadReader::Drive_Window(fDrive));
    for (int64_t k = 0; k < runs; ++k) {
      const int64_t first = fFrom + k * fRunLength;
      if (k > 0) model.Pass_Sectors(first - fRunLength, first);
      entries[static_cast<size_t>(k)] = model.Start();
    }
    model.Pass_Sectors(fFrom + (runs - 1) * fRunLength, fTo + 1);
    end = model.Start();
    for (auto& slot : slots)
      slot->Evaluator = std::make_unique<TRunEvaluator>(*slot->Drive, reservation.Cells(), fViews);
  } catch (...) {
    reservation.Release({});
    throw;
  }

  bool stopped = false;
  try {
    stopped = Run_In_Parallel(
        static_cast<int>(slots.size()), runs,
        [&](int Worker, int64_t Run, const std::stop_token& Stop, std::atomic<int64_t>& Done) {
          const int64_t first = fFrom + Run * fRunLength;
          const int64_t last = std::min(fTo, first + fRunLength - 1);
          slots[static_cast<size_t>(Worker)]->Evaluator->Evaluate(
              first, last, entries[static_cast<size_t>(Run)], Stop, nullptr, &Done);
        },
        Monitor, fFrom);
  } catch (...) {
    for (const auto& slot : slots) Merge_Stored(stored, slot->Evaluator->Stored());
    reservation.Release(stored);
    throw;
  }
  for (const auto& slot : slots) Merge_Stored(stored, slot->Evaluator->Stored());
  reservation.Release(stored);
  if (!stopped) TReadAheadReader::Move_Drive_Window(fDrive, end);
}

}  // namespace quarvel
