/*
 * Guesses the geometry of a RAID set from its member drives. The constructor checks the options
 * against the member count and fills in MemberCount. Detect samples the members and probes the
 * level at up to four start offsets. It then builds candidates: one fixed candidate for RAID 1,
 * otherwise a geometry search. Each candidate is assembled as a volume and scored by its
 * file-system structures, and the list is sorted, the confidences are tempered and the list is
 * trimmed. When nothing is confirmed and no level relation was measured, Find_Foreign_Member
 * reruns detection as RAID 5 with each member left out in turn.
 */
#include "raid/raid_detector.h"

#include <algorithm>
#include <cstdio>

#include "foundation/notify.h"
#include "image/scheduled_drive.h"
#include "raid/raid_geometry_search.h"
#include "raid/raid_layout.h"
#include "raid/raid_level_probe.h"
#include "raid/raid_sample.h"
#include "raid/raid_vim_writer.h"
#include "raid/raid_volume_evidence.h"

namespace quarvel {

namespace {

// Candidates of the first round that go on to the file-system checks.
constexpr size_t kSecondRound = 32;
// Member sectors within which a partition table may mark the array's start.
constexpr int64_t kMaxStartOffset = 8192;
constexpr size_t kMaxStartOffsets = 3;
// Percent of the progress taken by reading the sample, and by the first round.
constexpr int kSamplePercent = 50;
constexpr int kSearchPercent = 75;
// A best candidate leading the next by less than this is not sure.
constexpr double kClearLead = 2.0;
// Confidence from which a geometry counts as confirmed.
constexpr double kConfirmed = 0.5;

// Names under which the members appear in a candidate's volume description, so member 0 is
// RAIDMEMBER1.
std::string Internal_Name(size_t i) {
  return "RAIDMEMBER" + std::to_string(i + 1);
}

// How sure a candidate is from its own file-system evidence: the share of structures that
// confirmed it, less when only one structure was found, and none without any.
double Evidence_Confidence(const TVolumeEvidence& e) {
  if (e.Confirmed == 0) return 0;
  const double share = static_cast<double>(e.Confirmed) / (e.Confirmed + e.Refuted);
  // With 3 confirmed and 1 refuted the share is 0.75. A single confirmation with nothing refuted
  // gives 1 * 0.5 = 0.5.
  return e.Confirmed >= 2 ? share : share * 0.5;
}

}  // namespace

TRaidDetector::TRaidDetector(std::vector<TLowLevelDrive*> Members, TRaidOptions Options)
    : fMembers(std::move(Members)), fOptions(std::move(Options)) {
  const int m = static_cast<int>(fMembers.size());
  if (m == 0) Raise_Notify("RAID detection needs at least one member");
  // A MemberCount of 0 means the set is exactly the given members, with none missing.
  if (fOptions.MemberCount == 0) fOptions.MemberCount = m;
  const int n = fOptions.MemberCount;
  if (n < m)
    Raise_Notify(std::to_string(m) + " members are given for a set of " + std::to_string(n));
  if (n > TRaidGeometrySearch::kMaxDisks)
    Raise_Notify("RAID detection searches sets of up to " +
                 std::to_string(TRaidGeometrySearch::kMaxDisks) + " disks");
  const TRaidLevel level = fOptions.Level;
  if (level != TRaidLevel::Auto && n < TRaidLayout::Minimum_Disks(level))
    Raise_Notify(Raid_Level_Text(level) + " needs at least " +
                 std::to_string(TRaidLayout::Minimum_Disks(level)) + " members");
  const int missing = n - m;
  // How many members may be absent: one for RAID 5, two for RAID 6, all but one for RAID 1, none
  // for RAID 0, and two while the level is still Auto.
  const int rebuildable = level == TRaidLevel::Raid5   ? 1
                          : level == TRaidLevel::Raid6 ? 2
                          : level == TRaidLevel::Raid1 ? n - 1
                          : level == TRaidLevel::Raid0 ? 0
                                                       : 2;
  if (missing > rebuildable)
    Raise_Notify(std::to_string(missing) + " missing members cannot be rebuilt" +
                 (level == TRaidLevel::Auto ? "" : " in " + Raid_Level_Text(level)));
  // n - missing is the number of given members, so a single given member is accepted only for RAID
  // 1.
  if (n - missing < 2 && level != TRaidLevel::Raid1)
    Raise_Notify("RAID detection needs at least two members");
  if (fOptions.SampleSectors < TRaidSample::kChunk)
    Raise_Notify("The sample must hold at least " + std::to_string(TRaidSample::kChunk) +
                 " sectors");
}

TRaidReport TRaidDetector::Detect() {
  TRaidReport report;
  const auto progress = [&](const std::string& stage, int percent) {
    // Once Progress answers false, Cancelled stays set and every later call returns false.
    if (fOptions.Progress && !fOptions.Progress(stage, percent)) report.Cancelled = true;
    return !report.Cancelled;
  };
  int64_t smallest = INT64_MAX;
  int64_t largest = 0;
  for (TLowLevelDrive* d : fMembers) {
    smallest = std::min(smallest, d->Total_Sectors());
    largest = std::max(largest, d->Total_Sectors());
  }
  if (smallest != largest)
    report.Notes.push_back("the members differ in size (" + std::to_string(smallest) + " to " +
                           std::to_string(largest) + " sectors)");
  const int64_t sectors = std::min(fOptions.SampleSectors, smallest);
  report.SampledSectors = sectors;
  // Reading maps onto 0 to 50 percent. Using max(1, sectors) keeps a zero-sector sample from
  // dividing by zero.
  const TRaidSample sample(fMembers, sectors, [&](int64_t done) {
    return progress("Reading the members",
                    static_cast<int>(done * kSamplePercent / std::max<int64_t>(1, sectors)));
  });
  if (sample.Cancelled()) return report;
  const int n = fOptions.MemberCount;
  std::vector<int64_t> offsets = {0};
  for (const int64_t s : sample.Table_Sectors())
    if (s > 0 && s < kMaxStartOffset && offsets.size() <= kMaxStartOffsets) offsets.push_back(s);
  // The relations from the first offset on which one holds: data of a controller in front of
  // the array would otherwise hide them.
  TRaidLevelFinding finding = TRaidLevelProbe().Find(sample, n, fOptions.Level);
  // Later offsets are probed only while the finding still measures Raid0. A later finding replaces
  // it only when it measures neither Raid0 nor Auto.
  for (size_t i = 1; i < offsets.size() && finding.Measured == TRaidLevel::Raid0; ++i) {
    TRaidLevelFinding later = TRaidLevelProbe().Find(sample, n, fOptions.Level, offsets[i]);
    if (later.Measured != TRaidLevel::Raid0 && later.Measured != TRaidLevel::Auto)
      finding = std::move(later);
  }
  report.MeasuredLevel = finding.Measured;
  report.Consistent = finding.Consistent;
  report.Notes.insert(report.Notes.end(), finding.Notes.begin(), finding.Notes.end());

  std::vector<TRaidCandidate> candidates;
  if (finding.Level == TRaidLevel::Raid1) {
    TRaidCandidate c;
    c.Level = TRaidLevel::Raid1;
    // A mirror gets one fixed candidate: the members in their given order, 128-sector blocks, and
    // -1 plus a Missing entry for each absent position.
    c.BlockSectors = 128;
    for (int i = 0; i < static_cast<int>(fMembers.size()); ++i) c.Disks.push_back(i);
    for (int d = static_cast<int>(fMembers.size()); d < n; ++d) {
      c.Disks.push_back(-1);
      c.Missing.push_back(d);
    }
    candidates.push_back(c);
  } else {
    const TRaidGeometrySearch search(sample, finding.Level, n);
    // The search's callback always reports 50 percent. A cancel made there is seen through
    // report.Cancelled just below.
    candidates = search.Search(offsets, kSecondRound, [&] {
      return progress("Trying block sizes and orders", kSamplePercent);
    });
    if (report.Cancelled) return report;
  }
  progress("Checking file systems", kSearchPercent);
  std::vector<TVolumeEvidence> evidence;
  std::vector<std::string> names;
  for (size_t i = 0; i < fMembers.size(); ++i) names.push_back(Internal_Name(i));
  // Maps the RAIDMEMBERn names in a candidate's description back to the given drives. Any other
  // name yields nullptr.
  const TMemberResolver resolver = [&](const std::string& name) -> TLowLevelDrive* {
    for (size_t i = 0; i < fMembers.size(); ++i)
      if (name == names[i]) return fMembers[i];
    return nullptr;
  };
  for (size_t i = 0; i < candidates.size(); ++i) {
    TRaidCandidate& c = candidates[i];
    auto volume = TScheduledDrive::Create_From_String("raid-candidate.vim", Raid_Vim_Text(c, names),
                                                      {}, resolver);
    TVolumeEvidence e;
    // A volume that cannot be built or opened leaves the evidence empty. The candidate then gains
    // no points and its confidence is 0.
    if (volume && volume->Is_Open()) e = TRaidVolumeEvidence(*volume).Examine();
    report.EvidenceSectors += e.SectorsRead;
    c.Score += e.Points;
    // The search already notes what it saw of volume sector 0; the volume check may see it too.
    for (const std::string& line : e.Lines)
      if (std::find(c.Evidence.begin(), c.Evidence.end(), line) == c.Evidence.end())
        c.Evidence.push_back(line);
    // Confidence is set from this candidate's volume evidence alone. The search's result stays
    // only in Score.
    c.Confidence = Evidence_Confidence(e);
    // With 32 candidates, finishing the 16th reports 75 + 16 * 25 / 32 = 87 percent.
    if (!progress("Checking file systems",
                  kSearchPercent +
                      static_cast<int>((i + 1) * (100 - kSearchPercent) / candidates.size())))
      return report;
  }
  // The sort is stable, so candidates with equal scores keep the search's order.
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const TRaidCandidate& a, const TRaidCandidate& b) { return a.Score > b.Score; });
  for (size_t i = 0; i < candidates.size(); ++i) {
    TRaidCandidate& c = candidates[i];
    // A probe that found the members inconsistent or that learnt nothing caps every confidence at
    // 0.1.
    if (!finding.Consistent || finding.Uninformative) c.Confidence = std::min(c.Confidence, 0.1);
    if (i == 0 && candidates.size() > 1) {
      const double lead = c.Score - candidates[1].Score;
      if (lead < kClearLead) {
        // After the sort the lead is never negative. A lead of 1.0 scales confidence by 0.5 + 0.5
        // * 1.0 / 2.0 = 0.75, and a tie halves it.
        c.Confidence *= 0.5 + 0.5 * std::max(0.0, lead) / kClearLead;
        char text[96];
        std::snprintf(text, sizeof text, "leads the next candidate by only %.2f", lead);
        c.Evidence.push_back(text);
      }
    }
    // Each runner-up gets at most half of the leader's confidence, which was already adjusted in
    // the first pass of this loop.
    if (i > 0) c.Confidence = std::min(c.Confidence, candidates[0].Confidence) * 0.5;
  }
  // A MaxCandidates below 1 still keeps one candidate.
  if (candidates.size() > static_cast<size_t>(std::max(1, fOptions.MaxCandidates)))
    candidates.resize(static_cast<size_t>(std::max(1, fOptions.MaxCandidates)));
  report.Candidates = std::move(candidates);
  const bool confirmed =
      !report.Candidates.empty() && report.Candidates[0].Confidence >= kConfirmed;
  const int m = static_cast<int>(fMembers.size());
  // A member of another array breaks the parity relation; when a relation holds, or the set
  // is known to be a mirror, there is no member to find out.
  if (!confirmed && finding.Consistent && !finding.Uninformative && fTryWithoutOne && m >= 3 &&
      m == n && finding.Measured == TRaidLevel::Raid0 && fOptions.Level != TRaidLevel::Raid1) {
    if (Find_Foreign_Member(report)) return report;
    if (report.Cancelled) return report;
  }
  if (!report.Consistent)
    report.Notes.push_back("no geometry over all members is trusted: they do not form one set");
  else if (!confirmed)
    report.Notes.push_back("the best geometry is not confirmed by the volume's structures");
  progress("Done", 100);
  return report;
}

// Returns true, after replacing the report's candidates, at the first member whose removal gives a
// confirmed geometry. Returns false when no removal does, or on a cancel.
bool TRaidDetector::Find_Foreign_Member(TRaidReport& Report) {
  const int m = static_cast<int>(fMembers.size());
  for (int k = 0; k < m; ++k) {
    std::vector<TLowLevelDrive*> others = fMembers;
    others.erase(others.begin() + k);
    TRaidOptions options = fOptions;
    options.Level = TRaidLevel::Raid5;
    // MemberCount stays m while only m - 1 drives are given, so the left-out member becomes the
    // one missing RAID 5 member.
    options.MemberCount = m;
    const std::string stage = "Trying the set without member " + std::to_string(k + 1);
    // Nested progress is passed on under this stage name at a fixed 100 percent.
    options.Progress = [&](const std::string&, int) {
      return !fOptions.Progress || fOptions.Progress(stage, 100);
    };
    TRaidDetector without(others, options);
    // Keeps the nested detection from leaving out a second member.
    without.fTryWithoutOne = false;
    TRaidReport sub = without.Detect();
    if (sub.Cancelled) {
      Report.Cancelled = true;
      return false;
    }
    Report.EvidenceSectors += sub.EvidenceSectors;
    if (sub.Candidates.empty() || sub.Candidates[0].Confidence < kConfirmed) continue;
    Report.Consistent = false;
    Report.Notes.push_back("the set is inconsistent: member " + std::to_string(k + 1) +
                           " does not belong to it; without it the others form " +
                           sub.Candidates[0].Summary());
    Report.Notes.push_back("the candidates below leave member " + std::to_string(k + 1) + " out");
    for (TRaidCandidate& c : sub.Candidates) {
      // Indices in the nested report count only the remaining drives. Raising those at or above k
      // restores the original numbering: with k = 1, index 1 becomes 2, while -1 stays as it is.
      for (int& d : c.Disks)
        if (d >= k) ++d;
      c.Evidence.push_back("member " + std::to_string(k + 1) +
                           " left out: it does not belong to the set");
    }
    Report.Candidates = std::move(sub.Candidates);
    return true;
  }
  return false;
}

}  // namespace quarvel
