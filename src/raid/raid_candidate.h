// One guess at the geometry of a RAID set: which member sits at which disk position, how the
// blocks and their parity rotate, and what the assembled volume showed to support the guess.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// RAID levels the detection knows; Auto lets it decide from the members' contents.
enum class TRaidLevel { Auto = -1, Raid0 = 0, Raid1 = 1, Raid5 = 5, Raid6 = 6 };

// Where the parity block of row r lies and how the data blocks follow it (the four layouts
// the Linux md driver names). None for levels without parity. RAID 6 places Q right after P
// and the data after Q, P rotating as in LeftSymmetric.
enum class TParityRotation {
  None,
  LeftAsymmetric,
  RightAsymmetric,
  LeftSymmetric,
  RightSymmetric,
};

// "RAID 0", "RAID 1", "RAID 5", "RAID 6", "auto".
std::string Raid_Level_Text(TRaidLevel Level);
// "left-asymmetric", ..., "" for None.
std::string Rotation_Text(TParityRotation Rotation);

struct TRaidCandidate {
  TRaidLevel Level = TRaidLevel::Raid0;
  // Sectors (512 bytes) per block (stripe unit).
  int32_t BlockSectors = 0;
  // For each disk position 0 .. n-1 of the array, the index of the given member found there,
  // or -1 for a missing member.
  std::vector<int> Disks;
  TParityRotation Rotation = TParityRotation::None;
  // The member sector at which the array's first row starts (the same on every member).
  int64_t StartSector = 0;
  // Disk positions without a member (rebuilt from parity where the level allows).
  std::vector<int> Missing;
  // Higher is better; comparable between the candidates of one detection only.
  double Score = 0;
  // 0 .. 1: how sure the detection is that this geometry is the true one. Low for sets whose
  // volume shows no confirmed structure (all-zero or random members, a foreign member).
  double Confidence = 0;
  // What was confirmed or refuted, one line each ("partition 1 at 2048 starts with a FAT16
  // boot sector", "FAT copies agree in 64 of 64 sectors", ...).
  std::vector<std::string> Evidence;

  // One line: level, block size, disk order, rotation, start, score.
  std::string Summary() const;
};

}  // namespace quarvel
