// The level a set of members forms, read from the relations between their sectors: identical
// members (RAID 1), an XOR over all members that is zero (RAID 5), one member per row that
// equals the XOR of all (the Q block of RAID 6, rotating), or none of these (RAID 0). A
// relation that holds only without one fixed member marks that member as foreign.
#pragma once

#include <string>
#include <vector>

#include "raid/raid_candidate.h"
#include "raid/raid_sample.h"

namespace quarvel {

struct TRaidLevelFinding {
  TRaidLevel Level = TRaidLevel::Raid0;
  // What the relations alone say (Auto when members are missing and nothing can be tested).
  TRaidLevel Measured = TRaidLevel::Auto;
  bool Consistent = true;
  // No member holds anything to judge by (all zeros), or every member looks random.
  bool Uninformative = false;
  int ForeignMember = -1;
  std::vector<std::string> Notes;
};

class TRaidLevelProbe {
 public:
  // Share of the non-zero rows a relation must hold in to be believed.
  static constexpr double kHolds = 0.9;

  // Disks counts given and missing members; Requested is the level asked for (or Auto); the
  // relations are counted from member sector From on.
  TRaidLevelFinding Find(const TRaidSample& Sample, int Disks, TRaidLevel Requested,
                         int64_t From = 0) const;
};

}  // namespace quarvel
