// TRunEvaluator: evaluates a run of consecutive sectors of a whole-drive evaluation, through a
// drive instance and a read-ahead buffer of its own, into cells prepared beforehand. Several
// evaluators can work side by side on disjoint runs, each in its own thread with its own
// duplicate of the drive: they share nothing but the cells, and each stores only the cells of
// its own sectors.
//
// A run finds the cells a one-by-one evaluation of the same sectors finds, including where
// reads fail: the read-ahead window follows the path TReadAheadModel plays, a request that
// moves the window reads it, a failed read leaves 0 in the cell of the request that read it
// and zeros in the window for every later request. Only requests whose cell is still missing
// read anything; the others move the window in the model alone, so already-computed sectors
// cost no reading and change no other cell.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "engine/read_ahead_reader.h"
#include "engine/sector_statistics.h"

namespace quarvel {

class TLowLevelDrive;

// The cells an evaluation stores into, prepared before it starts: for every chosen view the
// cells of each block the evaluated sectors fall in.
struct TCellBlocks {
  // Sector whose cell is entry 0 of block 0 (the start of the drive's window).
  int64_t Origin = 0;
  // Block number of entry 0 of each list below, and the number of blocks.
  int64_t FirstBlock = 0;
  int64_t BlockCount = 0;
  // Views[v][b - FirstBlock]: the cells of block b of view v; empty for a view not evaluated.
  std::array<std::vector<uint8_t*>, kViewCount> Views;
};

// Asked before each sector of a run evaluated on the calling thread: false ends the run there.
class TSectorHook {
 public:
  virtual ~TSectorHook() = default;
  virtual bool Go_On(int64_t Sector) = 0;
};

class TRunEvaluator {
 public:
  // Drive is read with Read (the checked read, its statistics kept); neither it nor Cells is
  // owned, and both must outlive the evaluator. Views: bit v for view v.
  TRunEvaluator(TLowLevelDrive& Drive, const TCellBlocks& Cells, uint32_t Views);
  TRunEvaluator(const TRunEvaluator&) = delete;
  TRunEvaluator& operator=(const TRunEvaluator&) = delete;

  // Evaluates sectors First..Last (inclusive) with the window starting at WindowStart (-1:
  // empty) when First is reached. Stops between sectors when Hook says so, or at the next
  // 64-sector step once Stop is requested. Done (if any) grows by the sectors passed, every 64
  // sectors. Returns the first sector not passed (Last + 1 for a whole run).
  int64_t Evaluate(int64_t First, int64_t Last, int64_t WindowStart, const std::stop_token& Stop,
                   TSectorHook* Hook, std::atomic<int64_t>* Done);

  // Per view and block (v * BlockCount + b - FirstBlock): 1 where this evaluator stored a cell.
  const std::vector<uint8_t>& Stored() const { return fStored; }
  // Where the window stands after the last sector evaluated.
  int64_t Window_Start() const { return fReader.Window_Start(); }

 private:
  void Evaluate_Sector(int64_t Sector);

  const TCellBlocks& fCells;
  uint32_t fViews;
  TReadAheadReader fReader;
  std::vector<uint8_t> fStored;
};

}  // namespace quarvel
