// Writes a RAID candidate as a virtual image document: one loop over the members with the
// cycle of stripe rows its rotation makes, XOR or Reed-Solomon terms rebuilding missing members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raid/raid_candidate.h"

namespace quarvel {

// MemberNames[i] is the drive descriptor name of given member i (a file path, "DISK1", "sda1"),
// without range; VolumeSectors > 0 limits the volume to that many sectors, 0 keeps every whole
// cycle the members hold. The text is UTF-8 XML the virtual image drive opens as it is.
std::string Raid_Vim_Text(const TRaidCandidate& Candidate,
                          const std::vector<std::string>& MemberNames, int64_t VolumeSectors = 0);

}  // namespace quarvel
