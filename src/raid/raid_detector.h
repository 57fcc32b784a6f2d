// Finds the geometry of a RAID set from its members' contents: the level from parity relations
// between the members, the block size and member order from how the content continues across
// block boundaries, and the final ranking from file-system structures found in the volume each
// candidate assembles. Reads a bounded sample of each member (through its buffered reads);
// memory stays bounded by that sample.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"
#include "raid/raid_candidate.h"

namespace quarvel {

// Called between steps with a stage text and a percentage of the whole detection; returning
// false stops the detection (the report is marked Cancelled).
using TRaidProgress = std::function<bool(const std::string& Stage, int Percent)>;

struct TRaidOptions {
  // Disks in the array, given members and missing ones together; 0: as many as are given.
  int MemberCount = 0;
  TRaidLevel Level = TRaidLevel::Auto;
  // Sectors read from each member for the content tests (the file-system checks read a few
  // more sectors at the places the structures name, counted in the report).
  int64_t SampleSectors = 65536;
  // Candidates kept in the report.
  int MaxCandidates = 10;
  TRaidProgress Progress;
};

struct TRaidReport {
  // Best first; empty when no geometry could be formed (see Notes).
  std::vector<TRaidCandidate> Candidates;
  // Findings about the set as a whole: the parity relation and how often it held, members that
  // are all zeros or random, a member that does not belong to the set.
  std::vector<std::string> Notes;
  // False when the members contradict each other (e.g. parity holds only without one member).
  bool Consistent = true;
  // Level found from the parity relations (Auto when it was given or members are missing).
  TRaidLevel MeasuredLevel = TRaidLevel::Auto;
  // Sectors read from each member for the sample, and sectors read for file-system evidence.
  int64_t SampledSectors = 0;
  int64_t EvidenceSectors = 0;
  bool Cancelled = false;
};

class TRaidDetector {
 public:
  // Members are not owned; they stay open while Detect runs. Raises ENotifyException for a
  // member count or level that cannot describe the given members.
  TRaidDetector(std::vector<TLowLevelDrive*> Members, TRaidOptions Options);

  TRaidReport Detect();

 private:
  // When the whole set confirms no geometry: whether it does without one member (a member of
  // another array mixed in). Fills the report and returns true when one member is found out.
  bool Find_Foreign_Member(TRaidReport& Report);

  std::vector<TLowLevelDrive*> fMembers;
  TRaidOptions fOptions;
  // Off in the detections Find_Foreign_Member runs, so they do not search further.
  bool fTryWithoutOne = true;
};

}  // namespace quarvel
