// The cheap first round of the search: every start offset, block size, parity rotation and
// assignment of members to disk positions, scored from the sample alone by how well the content
// continues across the block boundaries the candidate makes, by where the rotating Q block lies
// (P+Q sets), and by the partition table and boot sectors the candidate's volume would start
// with. The few best go on to the file-system checks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "raid/raid_candidate.h"
#include "raid/raid_layout.h"
#include "raid/raid_sample.h"

namespace quarvel {

class TRaidGeometrySearch {
 public:
  // Block sizes tried, in sectors: 4 KiB to 4 MiB.
  static constexpr int32_t kSmallestBlock = 8;
  static constexpr int32_t kLargestBlock = 8192;
  // More disks than this are not searched exhaustively.
  static constexpr int kMaxDisks = 8;

  TRaidGeometrySearch(const TRaidSample& Sample, TRaidLevel Level, int Disks);

  // The Keep best candidates over Offsets (member sectors where the array may start) and every
  // block size the sample holds two rows of. Continue is asked between block sizes.
  std::vector<TRaidCandidate> Search(const std::vector<int64_t>& Offsets, size_t Keep,
                                     const std::function<bool()>& Continue) const;

 private:
  struct TBoundaryTable;
  TBoundaryTable Tabulate(int64_t Offset, int32_t Block, int Phases) const;
  // The candidate's score and evidence from the tables; Slots[d] is the member at disk d or -1.
  TRaidCandidate Score(const TBoundaryTable& T, const TRaidLayout& Layout,
                       const std::vector<int>& Slots, int64_t Offset, int32_t Block) const;
  // The sample member that holds disk D's content: the member, the XOR of all members for the
  // one missing disk of a single-parity set, or -1 when unknown.
  int Source(const std::vector<int>& Slots, int D) const;
  double Structure_Points(const TRaidLayout& Layout, const std::vector<int>& Slots, int64_t Offset,
                          int32_t Block, std::vector<std::string>& Evidence) const;
  // Where volume sector V lies in the sample: the source and the sample sector (-1, -1 when
  // outside the sample or on an unknown disk).
  std::pair<int, int64_t> Locate(const TRaidLayout& Layout, const std::vector<int>& Slots,
                                 int64_t Offset, int32_t Block, int64_t V) const;

  const TRaidSample& fSample;
  TRaidLevel fLevel;
  int fDisks;
};

}  // namespace quarvel
