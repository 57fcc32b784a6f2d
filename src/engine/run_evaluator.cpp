#include "engine/run_evaluator.h"

#include <bit>

#include "engine/cls_item.h"

namespace quarvel {

TRunEvaluator::TRunEvaluator(TLowLevelDrive& Drive, const TCellBlocks& Cells, uint32_t Views)
    : fCells(Cells),
      fViews(Views),
      fReader(Drive),
      fStored(static_cast<size_t>(kViewCount * Cells.BlockCount), 0) {}

void TRunEvaluator::Evaluate_Sector(int64_t Sector) {
  const int64_t relative = Sector - fCells.Origin;
  const int64_t block = relative / TClsItem::kBlockEntries - fCells.FirstBlock;
  const int64_t entry = relative % TClsItem::kBlockEntries;
  for (uint32_t left = fViews; left != 0; left &= left - 1) {
    const int view = std::countr_zero(left);
    uint8_t& cell = fCells.Views[static_cast<size_t>(view)][static_cast<size_t>(block)][entry];
    // A known cell still makes its requests: they move the window for the cells after it.
    const uint8_t value = fReader.Cell(Sector, view, cell == 0);
    if (value == 0) continue;
    cell = value;
    // Written once only: the flags of two workers may share a cache line, and a store on every
    // sector would pull that line from the other core each time (measured: 16 % more processor
    // time per worker with two workers).
    uint8_t& stored = fStored[static_cast<size_t>(view * fCells.BlockCount + block)];
    if (stored == 0) stored = 1;
  }
}

int64_t TRunEvaluator::Evaluate(int64_t First, int64_t Last, int64_t WindowStart,
                                const std::stop_token& Stop, TSectorHook* Hook,
                                std::atomic<int64_t>* Done) {
  fReader.Restart(WindowStart);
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
