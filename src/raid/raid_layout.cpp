/*
 * Builds the per-row placement of data and parity blocks for one level, rotation and disk count.
 * The constructor checks the level and disk count, settles the rotation, and stores one row for
 * each row of the repeating cycle. Row then serves any row number modulo that cycle.
 */
#include "raid/raid_layout.h"

#include "foundation/notify.h"

namespace quarvel {

namespace {

// turn is the row's place in the cycle. In RAID 5, the left rotations move P down from the last
// disk, the right ones up from disk 0. Symmetric rotations start the data after P and wrap around;
// asymmetric ones keep disk order and skip P. For example, with 4 disks and row 1, left symmetric
// gives P 2 and data 3,0,1, while left asymmetric gives P 2 and data 0,1,3.
TRaidRow Make_Row(TRaidLevel level, TParityRotation rotation, int n, int r) {
  TRaidRow row;
  const int turn = r % n;
  switch (level) {
    case TRaidLevel::Raid0:
    // Auto lays out like RAID 0 here; the constructor rejects Auto before any row is made.
    case TRaidLevel::Auto:
      for (int k = 0; k < n; ++k) row.Data.push_back(k);
      break;
    case TRaidLevel::Raid1:
      row.Data.push_back(0);
      break;
    case TRaidLevel::Raid5: {
      const bool left =
          rotation == TParityRotation::LeftAsymmetric || rotation == TParityRotation::LeftSymmetric;
      row.P = left ? n - 1 - turn : turn;
      if (rotation == TParityRotation::LeftSymmetric ||
          rotation == TParityRotation::RightSymmetric) {
        for (int k = 0; k < n - 1; ++k) row.Data.push_back((row.P + 1 + k) % n);
      } else {
        for (int k = 0; k < n; ++k)
          if (k != row.P) row.Data.push_back(k);
      }
      break;
    }
    case TRaidLevel::Raid6:
      // P moves down from the last disk, Q follows it, and the data starts after Q. For example, 4
      // disks at row 0 give P 3, Q 0 and data 1,2.
      row.P = n - 1 - turn;
      row.Q = (row.P + 1) % n;
      for (int k = 0; k < n - 2; ++k) row.Data.push_back((row.P + 2 + k) % n);
      break;
  }
  return row;
}

}  // namespace

int TRaidLayout::Minimum_Disks(TRaidLevel Level) {
  switch (Level) {
    case TRaidLevel::Raid5:
      return 3;
    case TRaidLevel::Raid6:
      return 4;
    default:
      return 2;
  }
}

TRaidLayout::TRaidLayout(TRaidLevel Level, TParityRotation Rotation, int Disks)
    : fLevel(Level), fRotation(Rotation), fDisks(Disks) {
  if (Level == TRaidLevel::Auto) Raise_Notify("A RAID layout needs a level");
  if (Disks < Minimum_Disks(Level) || Disks > 255)
    Raise_Notify(Raid_Level_Text(Level) + " needs " + std::to_string(Minimum_Disks(Level)) +
                 " to 255 disks, not " + std::to_string(Disks));
  // Only RAID 5 keeps the rotation asked for, with None becoming left symmetric. RAID 6 always
  // uses the one layout Make_Row builds.
  if (Level != TRaidLevel::Raid5) fRotation = TParityRotation::None;
  if (Level == TRaidLevel::Raid5 && Rotation == TParityRotation::None)
    fRotation = TParityRotation::LeftSymmetric;
  if (Level == TRaidLevel::Raid6) fRotation = TParityRotation::LeftSymmetric;
  for (int r = 0; r < Cycle_Rows(); ++r) fRows.push_back(Make_Row(Level, fRotation, Disks, r));
}

int TRaidLayout::Data_Per_Row() const {
  return static_cast<int>(fRows[0].Data.size());
}

int TRaidLayout::Cycle_Rows() const {
  return fLevel == TRaidLevel::Raid5 || fLevel == TRaidLevel::Raid6 ? fDisks : 1;
}

}  // namespace quarvel
