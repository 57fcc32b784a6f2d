/*
 * Scores candidate geometries from the sample alone. For each rotation, start offset and block
 * size, Search builds one boundary table with Tabulate, then scores every assignment of members to
 * disk positions against that same table. Score combines three things: the average boundary
 * similarity, the share of Q sectors that fall where the rotation puts them, and Structure_Points.
 * Structure_Points checks volume sector 0 and the partition entries, mapped back into the sample
 * through Locate. Source and Locate turn a disk position into a sample source, which is either a
 * member or the XOR of all members.
 */
#include "raid/raid_geometry_search.h"

#include <algorithm>
#include <cstdio>

#include "drive/partition_types.h"
#include "foundation/little_endian.h"
#include "foundation/notify.h"

namespace quarvel {

namespace {

// Weights of the first round's evidence.
constexpr double kContinuityWeight = 10;
// The Q agreement is a fraction from 0 to 1, like continuity, so the two weigh equally at full
// agreement.
constexpr double kQWeight = 10;
// Points for a volume sector 0 that is a boot sector or a partition table. With a table, each
// entry adds kPartitionHit or kPartitionMiss on top.
constexpr double kSectorZeroPoints = 2;
constexpr double kPartitionHit = 1.5;
constexpr double kPartitionMiss = -1;
// Value taken for a boundary with a side whose content is unknown.
constexpr double kUnknownSimilarity = 0.5;

// Formats a fraction as a percentage with one decimal, e.g. 0.257 gives "25.7%".
std::string Percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
  return text;
}

// Only RAID 5 has a rotation to choose, so it is searched over four. Every other level is searched
// once with None, and TRaidLayout then fixes the rotation itself.
std::vector<TParityRotation> Rotations_Of(TRaidLevel level) {
  if (level == TRaidLevel::Raid5)
    return {TParityRotation::LeftSymmetric, TParityRotation::RightSymmetric,
            TParityRotation::LeftAsymmetric, TParityRotation::RightAsymmetric};
  return {TParityRotation::None};
}

}  // namespace

// Sums of boundary similarities between every pair of sources, per row phase: Inner for the
// boundary inside a row (last sector of a's block, first of b's block in the same row), Wrap
// for the boundary into the next row; Q counts the sectors whose XOR member is each source.
struct TRaidGeometrySearch::TBoundaryTable {
  // The sample's members plus one extra source at index Members(): the features of the XOR of all
  // members, sector by sector.
  int Sources = 0;
  int Phases = 0;
  std::vector<double> Inner, Wrap;
  std::vector<int64_t> InnerRows, WrapRows;
  std::vector<int64_t> Q, QTotal;
  // Phase-major, then a, then b. For example, with 4 sources, phase 1, a 2 and b 3 give
  // (1*4+2)*4+3 = 27.
  size_t Cell(int t, int a, int b) const {
    return (static_cast<size_t>(t) * static_cast<size_t>(Sources) + static_cast<size_t>(a)) *
               static_cast<size_t>(Sources) +
           static_cast<size_t>(b);
  }
};

TRaidGeometrySearch::TRaidGeometrySearch(const TRaidSample& Sample, TRaidLevel Level, int Disks)
    : fSample(Sample), fLevel(Level), fDisks(Disks) {
  if (Disks > kMaxDisks)
    Raise_Notify("RAID detection searches sets of up to " + std::to_string(kMaxDisks) +
                 " disks, not " + std::to_string(Disks));
}

// Row r covers member sectors Offset + r*Block up to + Block - 1 and falls in phase r % Phases.
// Inner compares the end of a's block with the start of b's block in the same row; Wrap compares
// it with the start of b's block in row r + 1. With 65536 sectors, Offset 0 and Block 8, that
// gives 8192 rows. A tail shorter than a block is left out.
TRaidGeometrySearch::TBoundaryTable TRaidGeometrySearch::Tabulate(int64_t Offset, int32_t Block,
                                                                  int Phases) const {
  TBoundaryTable t;
  t.Sources = fSample.Members() + 1;
  t.Phases = Phases;
  const size_t cells = static_cast<size_t>(Phases) * t.Sources * t.Sources;
  t.Inner.assign(cells, 0);
  t.Wrap.assign(cells, 0);
  t.InnerRows.assign(static_cast<size_t>(Phases), 0);
  t.WrapRows.assign(static_cast<size_t>(Phases), 0);
  t.Q.assign(static_cast<size_t>(Phases) * t.Sources, 0);
  t.QTotal.assign(static_cast<size_t>(Phases), 0);
  const int64_t rows = (fSample.Sectors() - Offset) / Block;
  for (int64_t r = 0; r < rows; ++r) {
    const int phase = static_cast<int>(r % Phases);
    const int64_t first = Offset + r * Block;
    const int64_t last = first + Block - 1;
    ++t.InnerRows[static_cast<size_t>(phase)];
    // The last whole row gets no Wrap, so no sector past the tabulated rows is compared.
    const bool wrap = r + 1 < rows;
    if (wrap) ++t.WrapRows[static_cast<size_t>(phase)];
    for (int a = 0; a < t.Sources; ++a) {
      const TSectorFeature& end = fSample.Feature(a, last);
      for (int b = 0; b < t.Sources; ++b) {
        if (a == b) continue;
        t.Inner[t.Cell(phase, a, b)] += Sector_Similarity(end, fSample.Feature(b, first));
        if (wrap)
          t.Wrap[t.Cell(phase, a, b)] += Sector_Similarity(end, fSample.Feature(b, last + 1));
      }
    }
    // Only P+Q sets count Q. Xor_Member is -1 for sectors where no single member equals the XOR of
    // all, and those sectors are skipped.
    if (fLevel == TRaidLevel::Raid6) {
      for (int64_t s = first; s <= last; ++s) {
        const int q = fSample.Xor_Member(s);
        if (q < 0) continue;
        ++t.Q[static_cast<size_t>(phase) * t.Sources + static_cast<size_t>(q)];
        ++t.QTotal[static_cast<size_t>(phase)];
      }
    }
  }
  return t;
}

// For RAID 5 with exactly one disk missing, the XOR of the present members equals the missing
// disk's block, so the XOR source stands in for it. Any other missing disk is unknown.
int TRaidGeometrySearch::Source(const std::vector<int>& Slots, int D) const {
  const int member = Slots[static_cast<size_t>(D)];
  if (member >= 0) return member;
  const int missing = fDisks - fSample.Members();
  return fLevel == TRaidLevel::Raid5 && missing == 1 ? fSample.Members() : -1;
}

// Maps a volume sector to the member sector that holds it. For example, with Block 8 and 2 data
// blocks per row, V = 37 is block 4, row 2, position 0. It then lies at Offset + 2*8 + 5 on the
// disk that the row puts first.
std::pair<int, int64_t> TRaidGeometrySearch::Locate(const TRaidLayout& Layout,
                                                    const std::vector<int>& Slots, int64_t Offset,
                                                    int32_t Block, int64_t V) const {
  const int64_t block = V / Block;
  const int64_t row = block / Layout.Data_Per_Row();
  const auto k = static_cast<size_t>(block % Layout.Data_Per_Row());
  const int source = Source(Slots, Layout.Row(row).Data[k]);
  const int64_t sector = Offset + row * Block + V % Block;
  if (source < 0 || sector >= fSample.Sectors()) return {-1, -1};
  return {source, sector};
}

// Sector 0 of the candidate volume earns points as a boot sector or as a partition table. For a
// table, each used entry whose start lies in the sample is checked for the structure it should
// start with.
double TRaidGeometrySearch::Structure_Points(const TRaidLayout& Layout,
                                             const std::vector<int>& Slots, int64_t Offset,
                                             int32_t Block,
                                             std::vector<std::string>& Evidence) const {
  const auto [source, sector] = Locate(Layout, Slots, Offset, Block, 0);
  if (source < 0) return 0;
  const TSectorFeature& f = fSample.Feature(source, sector);
  if (f.Flags & TSectorFeature::kBoot) {
    Evidence.push_back("volume sector 0 is a boot sector");
    return kSectorZeroPoints;
  }
  if (!(f.Flags & TSectorFeature::kTable)) return 0;
  double points = kSectorZeroPoints;
  Evidence.push_back("volume sector 0 holds a partition table");
  const uint8_t* table = fSample.Table_Bytes(source, sector);
  // Table bytes are kept only up to the sample's cap, so a table may be recognised without its
  // entries being readable.
  if (!table) return points;
  int hits = 0;
  int misses = 0;
  for (int i = 0; i < 4; ++i) {
    // The entries sit at offset 446, 16 bytes each, with the type at byte 4 and the little-endian
    // start sector at byte 8.
    const uint8_t* e = table + 446 + i * 16;
    if (e[4] == 0) continue;
    const auto [s, at] = Locate(Layout, Slots, Offset, Block, Le32(e + 8));
    if (s < 0) continue;
    // An extended container should start with another table; any other partition should start with
    // a boot sector.
    const uint8_t want =
        Is_Extended_Container(e[4]) ? TSectorFeature::kTable : TSectorFeature::kBoot;
    if (fSample.Feature(s, at).Flags & want)
      ++hits;
    else
      ++misses;
  }
  if (hits + misses > 0)
    Evidence.push_back("partition table entries starting at a boot record in the sample: " +
                       std::to_string(hits) + " of " + std::to_string(hits + misses));
  // For example, sector-zero points plus 3 hits and 1 miss give 2 + 4.5 - 1 = 5.5.
  return points + hits * kPartitionHit + misses * kPartitionMiss;
}

// Walks each phase's row in volume order. Every pair of consecutive data blocks reads an Inner
// cell, and the last block of the row with the first block of the next row reads a Wrap cell. A
// side with an unknown source counts kUnknownSimilarity per row instead of a table value.
// Continuity is the summed similarity divided by the boundaries counted.
TRaidCandidate TRaidGeometrySearch::Score(const TBoundaryTable& T, const TRaidLayout& Layout,
                                          const std::vector<int>& Slots, int64_t Offset,
                                          int32_t Block) const {
  double total = 0;
  int64_t count = 0;
  const auto add = [&](double sum, int64_t rows, int a, int b) {
    total += a < 0 || b < 0 ? kUnknownSimilarity * static_cast<double>(rows) : sum;
    count += rows;
  };
  double q_hits = 0;
  int64_t q_total = 0;
  for (int t = 0; t < T.Phases; ++t) {
    const TRaidRow& row = Layout.Row(t);
    const TRaidRow& next = Layout.Row(t + 1);
    const auto rows = T.InnerRows[static_cast<size_t>(t)];
    for (size_t k = 0; k + 1 < row.Data.size(); ++k) {
      const int a = Source(Slots, row.Data[k]);
      const int b = Source(Slots, row.Data[k + 1]);
      add(a >= 0 && b >= 0 ? T.Inner[T.Cell(t, a, b)] : 0, rows, a, b);
    }
    const int a = Source(Slots, row.Data.back());
    const int b = Source(Slots, next.Data.front());
    // When one source holds both sides of the wrap, Tabulate has no cell for the pair, so that
    // boundary is left out. For RAID 1, whose rows hold one block, no boundary is counted at all
    // and continuity stays 0.
    if (a != b || a < 0)
      add(a >= 0 && b >= 0 ? T.Wrap[T.Cell(t, a, b)] : 0, T.WrapRows[static_cast<size_t>(t)], a, b);
    // Q agreement is counted only where a member sits at the row's Q position. T.Q is indexed by
    // that member, which is the same index as its source.
    if (row.Q >= 0 && Slots[static_cast<size_t>(row.Q)] >= 0) {
      q_hits += static_cast<double>(T.Q[static_cast<size_t>(t) * T.Sources +
                                        static_cast<size_t>(Slots[static_cast<size_t>(row.Q)])]);
      q_total += T.QTotal[static_cast<size_t>(t)];
    }
  }
  TRaidCandidate c;
  c.Level = fLevel;
  c.BlockSectors = Block;
  c.Disks = Slots;
  c.Rotation = Layout.Rotation();
  c.StartSector = Offset;
  // Disk positions with no member are listed as missing.
  for (int d = 0; d < fDisks; ++d)
    if (Slots[static_cast<size_t>(d)] < 0) c.Missing.push_back(d);
  // No boundaries counted gives continuity 0 rather than a division by zero.
  const double continuity = count > 0 ? total / static_cast<double>(count) : 0;
  c.Score = continuity * kContinuityWeight;
  c.Evidence.push_back("content continues across " + Percent(continuity) + " of " +
                       std::to_string(count) + " block boundaries in the sample");
  if (q_total > 0) {
    const double q = q_hits / static_cast<double>(q_total);
    c.Score += q * kQWeight;
    c.Evidence.push_back("the Q block lies where the rotation puts it in " + Percent(q) +
                         " of the sectors showing one");
  }
  c.Score += Structure_Points(Layout, Slots, Offset, Block, c.Evidence);
  return c;
}

// Candidates accumulate over all rotations, offsets and block sizes, are trimmed as they grow, and
// are sorted best first at the end.
std::vector<TRaidCandidate> TRaidGeometrySearch::Search(
    const std::vector<int64_t>& Offsets, size_t Keep, const std::function<bool()>& Continue) const {
  std::vector<TRaidCandidate> best;
  const auto better = [](const TRaidCandidate& a, const TRaidCandidate& b) {
    return a.Score > b.Score;
  };
  const int m = fSample.Members();
  std::vector<int> start;
  for (int i = 0; i < m; ++i) start.push_back(i);
  for (int d = m; d < fDisks; ++d) start.push_back(-1);
  // Sorting puts the -1 slots first. This gives the lowest arrangement, so next_permutation walks
  // each distinct assignment once. For example, 3 members and 1 missing disk give 24 assignments.
  std::sort(start.begin(), start.end());
  for (const TParityRotation rotation : Rotations_Of(fLevel)) {
    const TRaidLayout layout(fLevel, rotation, fDisks);
    for (const int64_t offset : Offsets) {
      // Block sizes double: 8, 16, and so on up to 8192 sectors, which is 11 sizes.
      for (int32_t block = kSmallestBlock; block <= kLargestBlock; block *= 2) {
        // At least two whole rows are needed for a Wrap boundary. Larger blocks only hold fewer
        // rows, so the loop stops here.
        if ((fSample.Sectors() - offset) / block < 2) break;
        if (Continue && !Continue()) return best;
        // The table depends only on rotation, offset and block size. Every member assignment below
        // reads the same table.
        const TBoundaryTable table = Tabulate(offset, block, layout.Cycle_Rows());
        std::vector<int> slots = start;
        do {
          best.push_back(Score(table, layout, slots, offset, block));
        } while (std::next_permutation(slots.begin(), slots.end()));
        // Keep the list short as it grows: only the best can reach the next round.
        if (best.size() > 4 * Keep + 64) {
          std::partial_sort(best.begin(), best.begin() + static_cast<long>(Keep), best.end(),
                            better);
          best.resize(Keep);
        }
      }
    }
  }
  std::sort(best.begin(), best.end(), better);
  if (best.size() > Keep) best.resize(Keep);
  return best;
}

}  // namespace quarvel
