// Where the blocks of one stripe row lie on the disks of an array, for each level and parity
// rotation: the arithmetic shared by the detection's scoring and the virtual image writer.
#pragma once

#include <cstdint>
#include <vector>

#include "raid/raid_candidate.h"

namespace quarvel {

// The disk positions of one row's blocks: the data blocks in volume order, then the parity
// blocks (-1 when the level has none).
struct TRaidRow {
  std::vector<int> Data;
  int P = -1;
  int Q = -1;
};

class TRaidLayout {
 public:
  // Disks counts given and missing members; Level must not be Auto.
  TRaidLayout(TRaidLevel Level, TParityRotation Rotation, int Disks);

  TRaidLevel Level() const { return fLevel; }
  TParityRotation Rotation() const { return fRotation; }
  int Disks() const { return fDisks; }
  // Data blocks per row (1 for RAID 1).
  int Data_Per_Row() const;
  // Rows after which the pattern repeats: the disk count when parity rotates, else 1.
  int Cycle_Rows() const;
  // The layout of row Row (any row; rows repeat every Cycle_Rows).
  const TRaidRow& Row(int64_t Row) const { return fRows[static_cast<size_t>(Row % Cycle_Rows())]; }
  // The lowest disk count the level needs.
  static int Minimum_Disks(TRaidLevel Level);

 private:
  TRaidLevel fLevel;
  TParityRotation fRotation;
  int fDisks;
  std::vector<TRaidRow> fRows;
};

}  // namespace quarvel
