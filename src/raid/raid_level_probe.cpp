/*
 * Judges a set's level from the sample. It first notes members that are all zeros, random or
 * partly unread, using whole-sample counters, and then reads the row relations counted from From
 * on. With members missing, the level comes from the member count or the request. Otherwise the
 * relations are tested in a fixed order: identical members, zero XOR, then XOR equal to one
 * member. After that, a requested level overrides the measured one, and a parity level with too
 * few disks drops to RAID 0.
 */
#include "raid/raid_level_probe.h"

#include <cstdio>

namespace quarvel {

namespace {

// Share of part in whole with one decimal, e.g. 3 of 8 gives "37.5%". A whole of 0 gives "0.0%".
std::string Percent(int64_t part, int64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

// Members are numbered from 1 in notes.
std::string Member_Text(int member) {
  return "member " + std::to_string(member + 1);
}

}  // namespace

TRaidLevelFinding TRaidLevelProbe::Find(const TRaidSample& Sample, int Disks, TRaidLevel Requested,
                                        int64_t From) const {
  TRaidLevelFinding f;
  const TRaidRowCounts counts = Sample.Row_Counts(From);
  const int m = Sample.Members();
  const int missing = Disks - m;
  const int64_t rows = Sample.Rows;
  int random_members = 0;
  for (int i = 0; i < m; ++i) {
    const auto k = static_cast<size_t>(i);
    if (Sample.ZeroSectors[k] == rows && rows > 0)
      f.Notes.push_back(Member_Text(i) + " is all zeros in the sample");
    else if (Sample.RandomSectors[k] * 10 >= (rows - Sample.ZeroSectors[k]) * 9 && rows > 0) {
      f.Notes.push_back(Member_Text(i) + " looks random throughout the sample (" +
                        Percent(Sample.RandomSectors[k], rows) + " of its sectors)");
      ++random_members;
    }
    if (Sample.UnreadSectors[k] > 0)
      f.Notes.push_back(Member_Text(i) + ": " + std::to_string(Sample.UnreadSectors[k]) +
                        " sectors could not be read and count as zeros");
  }
  if (counts.NonZeroRows == 0) {
    f.Uninformative = true;
    f.Notes.push_back("every sampled sector of every member is zero: nothing to judge by");
  } else if (random_members == m) {
    f.Uninformative = true;
    f.Notes.push_back("every member looks random: no structure to judge by");
  }
  const int64_t nz = counts.NonZeroRows;
  // With members missing, no relation over the whole set can be tested, so Measured stays Auto.
  // This early return also skips the disk-count checks at the end.
  if (missing > 0) {
    f.Level = Requested != TRaidLevel::Auto ? Requested
              : missing == 1                ? TRaidLevel::Raid5
                                            : TRaidLevel::Raid6;
    f.Notes.push_back(std::to_string(missing) + " member" + (missing == 1 ? "" : "s") +
                      " missing: no parity relation is left to test; " + Raid_Level_Text(f.Level) +
                      " is taken from the member count" +
                      (Requested != TRaidLevel::Auto ? " and the level asked for" : "") +
                      " and judged by the file-system evidence");
    return f;
  }
  if (nz > 0) {
    f.Notes.push_back(
        std::string(From > 0 ? "from member sector " + std::to_string(From) + " on: " : "") +
        "identical members in " + Percent(counts.IdenticalRows, nz) +
        " of non-zero rows; XOR over all members zero in " + Percent(counts.XorZeroRows, nz));
    int64_t xor_member_rows = 0;
    int top = 0;
    // top is the member that most often equals the XOR of all; on ties the lower index wins.
    for (int i = 0; i < m; ++i) {
      xor_member_rows += counts.XorMemberRows[static_cast<size_t>(i)];
      if (counts.XorMemberRows[static_cast<size_t>(i)] >
          counts.XorMemberRows[static_cast<size_t>(top)])
        top = i;
    }
    // With 1000 non-zero rows, a relation must hold in at least 900.
    const auto holds = [&](int64_t count) {
      return static_cast<double>(count) >= kHolds * static_cast<double>(nz);
    };
    // Identical members are tested first because two identical sectors also XOR to zero, so a
    // two-member mirror would pass the RAID 5 test too.
    if (m >= 2 && holds(counts.IdenticalRows)) {
      f.Measured = TRaidLevel::Raid1;
    } else if (m >= 3 && holds(counts.XorZeroRows)) {
      f.Measured = TRaidLevel::Raid5;
    } else if (holds(counts.XorZeroRows + xor_member_rows)) {
      const int64_t top_rows = counts.XorMemberRows[static_cast<size_t>(top)];
      if (static_cast<double>(top_rows) >= kHolds * static_cast<double>(xor_member_rows) &&
          xor_member_rows > 0) {
        f.Consistent = false;
        f.ForeignMember = top;
        f.Notes.push_back("the set is inconsistent: the XOR relation holds in " +
                          Percent(counts.XorZeroRows + top_rows, nz) +
                          " of non-zero rows only without " + Member_Text(top) +
                          ", which does not belong to this set");
      } else if (m >= 4) {
        f.Measured = TRaidLevel::Raid6;
        f.Notes.push_back("one member per row equals the XOR of all (a rotating Q block) in " +
                          Percent(xor_member_rows, nz) + " of non-zero rows: P+Q parity");
      }
    } else {
      f.Measured = TRaidLevel::Raid0;
      // Zero XOR in at least a fifth of the non-zero rows is noted even though it falls short of
      // the threshold.
      if (counts.XorZeroRows * 5 >= nz)
        f.Notes.push_back(
            "the XOR relation holds in only part of the rows: the members may not "
            "form one set");
    }
  }
  // Anything unmeasured, including a foreign member or a rotating XOR with fewer than 4 members,
  // falls back to RAID 0.
  f.Level = f.Measured == TRaidLevel::Auto ? TRaidLevel::Raid0 : f.Measured;
  if (Requested != TRaidLevel::Auto && Requested != f.Level) {
    if (f.Measured != TRaidLevel::Auto)
      f.Notes.push_back("the relations point to " + Raid_Level_Text(f.Measured) + "; " +
                        Raid_Level_Text(Requested) + " is used as asked");
    f.Level = Requested;
  }
  // A level the disk count cannot hold drops to RAID 0.
  if (f.Level == TRaidLevel::Raid5 && Disks < 3) f.Level = TRaidLevel::Raid0;
  if (f.Level == TRaidLevel::Raid6 && Disks < 4) f.Level = TRaidLevel::Raid0;
  return f;
}

}  // namespace quarvel
