#include "engine/run_evaluator.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "drive/low_level_drive.h"
#include "engine/cls_item.h"

namespace quarvel {

TRunEvaluator::TRunEvaluator(TLowLevelDrive& Drive, const TCellBlocks& Cells, uint32_t Views)
    : fDrive(Drive),
      fCells(Cells),
      fViews(Views),
      fModel(Views, Drive.Total_Sectors(), -1),
      fWindow(new uint8_t[TReadAheadModel::kWindow * kSectorSize]),
      fStored(static_cast<size_t>(kViewCount * Cells.BlockCount), 0) {}

const uint8_t* TRunEvaluator::Request(int64_t Sector, bool Need) {
  if (Sector >= fModel.Total_Sectors()) return nullptr;
  const bool moved = fModel.Request(Sector);
  if (moved) fLoaded = false;
  if (!Need) return nullptr;
  const int64_t start = fModel.Start();
  if (!fLoaded) {
    fLoaded = true;
    const auto count = static_cast<int32_t>(
        std::min<int64_t>(TReadAheadModel::kWindow, fModel.Total_Sectors() - start));
    uint16_t code = 0;
    if (!fDrive.Read(start, count, fWindow.get(), code)) {
      // Served as zeros until the window moves; only the request that read it fails.
      std::memset(fWindow.get(), 0, TReadAheadModel::kWindow * kSectorSize);
      if (moved) return nullptr;
    }
  }
  return fWindow.get() + (Sector - start) * kSectorSize;
}

void TRunEvaluator::Evaluate_Sector(int64_t Sector) {
  const int64_t relative = Sector - fCells.Origin;
  const int64_t block = relative / TClsItem::kBlockEntries - fCells.FirstBlock;
  const int64_t entry = relative % TClsItem::kBlockEntries;
  for (uint32_t left = fViews; left != 0; left &= left - 1) {
    const int view = std::countr_zero(left);
    uint8_t& cell = fCells.Views[static_cast<size_t>(view)][static_cast<size_t>(block)][entry];
    const bool need = cell == 0;
    const uint8_t* bytes = Request(Sector, need);
    uint8_t value = 0;
    if (view == vwEntropyDiff) {
      // Taken before the next request, which may move the window over these bytes.
      const double entropy = bytes ? fEntropies.Entropy(bytes) : 0.0;
      const uint8_t* next = Request(Sector + 1, need && bytes);
      if (next) value = Entropy_Diff_Cell(entropy, fEntropies.Entropy(next));
    } else if (bytes) {
      value = view == vwEntropy ? Cell_Of_Value(fEntropies.Entropy(bytes))
                                : View_Value_Of_Buffer(view, bytes);
    }
    if (value == 0) continue;
    cell = value;
    fStored[static_cast<size_t>(view * fCells.BlockCount + block)] = 1;
  }
}

int64_t TRunEvaluator::Evaluate(int64_t First, int64_t Last, int64_t WindowStart,
                                const std::stop_token& Stop, TSectorHook* Hook,
                                std::atomic<int64_t>* Done) {
  fModel = TReadAheadModel(fViews, fModel.Total_Sectors(), WindowStart);
  fLoaded = false;
  int64_t reported = First;
  int64_t s = First;
  for (; s <= Last; ++s) {
    if ((s - First) % TReadAheadModel::kWindow == 0) {
      if (Stop.stop_requested()) break;
      if (Done && s > reported) {
        Done->fetch_add(s - reported, std::memory_order_relaxed);
        reported = s;
      }
    }
    if (Hook && !Hook->Go_On(s)) break;
    Evaluate_Sector(s);
  }
  if (Done && s > reported) Done->fetch_add(s - reported, std::memory_order_relaxed);
  return s;
}

}  // namespace quarvel
