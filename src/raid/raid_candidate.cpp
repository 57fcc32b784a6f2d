/*
 * Turns RAID levels, parity rotations and a whole candidate into display text.
 */
#include "raid/raid_candidate.h"

#include <cstdio>

namespace quarvel {

std::string Raid_Level_Text(TRaidLevel Level) {
  switch (Level) {
    case TRaidLevel::Auto:
      return "auto";
    case TRaidLevel::Raid0:
      return "RAID 0";
    case TRaidLevel::Raid1:
      return "RAID 1";
    case TRaidLevel::Raid5:
      return "RAID 5";
    case TRaidLevel::Raid6:
      return "RAID 6";
  }
  // A value outside the enumerators falls out of the switch and reads "?".
  return "?";
}

std::string Rotation_Text(TParityRotation Rotation) {
  switch (Rotation) {
    case TParityRotation::None:
      return "";
    case TParityRotation::LeftAsymmetric:
      return "left-asymmetric";
    case TParityRotation::RightAsymmetric:
      return "right-asymmetric";
    case TParityRotation::LeftSymmetric:
      return "left-symmetric";
    case TParityRotation::RightSymmetric:
      return "right-symmetric";
  }
  return "?";
}

std::string TRaidCandidate::Summary() const {
  std::string order;
  for (const int d : Disks) {
    if (!order.empty()) order += ",";
    // Positions are shown 1-based, and -1 is shown as "missing", so Disks {1, 0, -1} reads
    // "2,1,missing".
    order += d < 0 ? std::string("missing") : std::to_string(d + 1);
  }
  // Block sectors of 512 bytes become KiB: 128 sectors give 128 * 512 / 1024 = 64 KiB.
  std::string text = Raid_Level_Text(Level) + ", " +
                     std::to_string(static_cast<int64_t>(BlockSectors) * 512 / 1024) +
                     " KiB blocks, members " + order;
  if (Rotation != TParityRotation::None) text += ", " + Rotation_Text(Rotation);
  if (StartSector != 0) text += ", start sector " + std::to_string(StartSector);
  char figures[64];
  // Confidence is a fraction from 0 to 1 printed as a whole percent, so 0.42 reads "42%".
  std::snprintf(figures, sizeof figures, ", score %.2f, confidence %.0f%%", Score,
                Confidence * 100);
  return text + figures;
}

}  // namespace quarvel
