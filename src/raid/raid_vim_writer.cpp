/*
 * Builds the XML text of a virtual image from a RAID candidate. Each disk position gets one drive
 * element: the member's name with a trailing colon and the candidate's start sector, or NULL when
 * the member is missing. One cycle follows with a stripe for each row of the layout, listing the
 * row's data blocks in order. Block_Expression writes a present member as its 1-based number and a
 * missing one as an XOR chain (one parity) or a Reed-Solomon term (P and Q). RAID1 gets a single
 * stripe of the first present member. A notify is raised for a block size below 1, a member index
 * past the names, or no present member.
 */
#include "raid/raid_vim_writer.h"

#include <algorithm>

#include "foundation/notify.h"
#include "foundation/xml_escape.h"
#include "raid/raid_layout.h"

namespace quarvel {

namespace {

// Disk positions are numbered from 1 in the text, so disk 0 is written as "1".
std::string Member_Number(int disk) {
  return std::to_string(disk + 1);
}

// A negative entry in Disks marks a position with no member.
bool Is_Missing(const TRaidCandidate& c, int disk) {
  return c.Disks[static_cast<size_t>(disk)] < 0;
}

// The expression of data block k of a row: the member itself, or, when it is missing, the XOR
// of the row's other blocks (one parity) or a Reed-Solomon term (P and Q).
std::string Block_Expression(const TRaidCandidate& c, const TRaidRow& row, size_t k) {
  const int disk = row.Data[k];
  // A present member, or a missing one in a row without parity, is written as its own number.
  if (!Is_Missing(c, disk) || row.P < 0) return Member_Number(disk);
  const int n = static_cast<int>(c.Disks.size());
  std::string e;
  if (row.Q < 0) {
    // With one parity the lost block is the XOR of every other disk position. For example, disk 1
    // missing of 4 gives "1X3X4".
    for (int d = 0; d < n; ++d)
      if (d != disk) e += (e.empty() ? "" : "X") + Member_Number(d);
    return e;
  }
  const auto token = [&](int d) {
    return d == disk ? std::string("!") : Is_Missing(c, d) ? std::string("?") : Member_Number(d);
  };
  // With P and Q the term joins every data block, then P, then Q, with R. "!" marks the wanted
  // block and "?" any other missing one. For example, Data {0,1}, P 2, Q 3 with disk 1 missing
  // gives "1R!R3R4".
  for (const int d : row.Data) e += (e.empty() ? "" : "R") + token(d);
  return e + "R" + token(row.P) + "R" + token(row.Q);
}

}  // namespace

std::string Raid_Vim_Text(const TRaidCandidate& Candidate,
                          const std::vector<std::string>& MemberNames, int64_t VolumeSectors) {
  const int n = static_cast<int>(Candidate.Disks.size());
  const TRaidLayout layout(Candidate.Level, Candidate.Rotation, n);
  if (Candidate.BlockSectors < 1) Raise_Notify("A RAID candidate needs a block size");
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<virtualimage>\n  <loop";
  // The range is inclusive, so VolumeSectors 1000 gives "0-999".
  if (VolumeSectors > 0) text += " range=\"0-" + std::to_string(VolumeSectors - 1) + "\"";
  text += ">\n";
  int first_present = -1;
  for (int d = 0; d < n; ++d) {
    const int member = Candidate.Disks[static_cast<size_t>(d)];
    // A missing member still takes its place, so the numbers in the stripes keep matching disk
    // positions.
    if (member < 0) {
      text += "    <drive>NULL:</drive>\n";
      continue;
    }
    if (member >= static_cast<int>(MemberNames.size()))
      Raise_Notify("RAID candidate names member " + std::to_string(member + 1) + " of " +
                   std::to_string(MemberNames.size()));
    if (first_present < 0) first_present = d;
    // The trailing colon ends the name, so a name holding a colon itself stays whole.
    std::string descriptor = MemberNames[static_cast<size_t>(member)] + ":";
    // The range starts at StartSector and is left open at its end, as in "name:2048-".
    if (Candidate.StartSector > 0) descriptor += std::to_string(Candidate.StartSector) + "-";
    text += "    <drive>" + Xml_Escape(descriptor) + "</drive>\n";
  }
  if (first_present < 0) Raise_Notify("A RAID candidate needs at least one member");
  text += "    <cycle blocksize=\"" + std::to_string(Candidate.BlockSectors) + "\">\n";
  if (Candidate.Level == TRaidLevel::Raid1) {
    text += "      <stripe>" + Member_Number(first_present) + "</stripe>\n";
  } else {
    // Each row of one layout cycle becomes a stripe, with its blocks separated by commas.
    for (int r = 0; r < layout.Cycle_Rows(); ++r) {
      const TRaidRow& row = layout.Row(r);
      std::string stripe;
      for (size_t k = 0; k < row.Data.size(); ++k)
        stripe += (k ? "," : "") + Block_Expression(Candidate, row, k);
      text += "      <stripe>" + stripe + "</stripe>\n";
    }
  }
  return text + "    </cycle>\n  </loop>\n</virtualimage>\n";
}

}  // namespace quarvel
