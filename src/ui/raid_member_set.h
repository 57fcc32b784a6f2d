// The members of a RAID set the window detects: each opened as a drive for the detection (an
// image file by a drive of its own, a disk or volume by the window's drive), with the names the
// virtual image document gives them and the files no output may overwrite.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"
#include "foundation/output_file.h"
#include "raid/raid_candidate.h"

namespace quarvel {

// One chosen member: a file by its full path (Drive nullptr), or a disk or volume of the
// window's drive list by its descriptor name ("HD128", "sda1").
struct TRaidMemberEntry {
  std::string Name;
  TLowLevelDrive* Drive = nullptr;
};

class TRaidMemberSet {
 public:
  // Opens the members in order; the name of the first one that cannot be opened or holds no
  // sector (its drive has told why), "" when every member opened.
  std::string Open(const std::vector<TRaidMemberEntry>& Entries);

  // The members' drives, in the order chosen; they stay open as long as the set.
  const std::vector<TLowLevelDrive*>& Drives() const { return fDrives; }
  // The names the document gives the members, in the same order.
  const std::vector<std::string>& Names() const { return fNames; }
  // Every file a member reads, the member files themselves, and the files in Also (those of
  // the drive shown).
  TProtectedFiles Protected(const std::vector<std::string>& Also = {}) const;
  // Beside the first member file (else in the current folder): "raid5-left-symmetric.vim",
  // "raid0.vim", ...; "-2", "-3"... before the extension while that name is taken.
  std::string Default_Vim_Path(const TRaidCandidate& Candidate) const;

 private:
  std::vector<std::unique_ptr<TLowLevelDrive>> fOwned;
  std::vector<TLowLevelDrive*> fDrives;
  std::vector<std::string> fNames;
  std::vector<std::string> fSources;
  std::string fFirstFile;
};

// "raid5-left-symmetric", "raid6", "raid0": the level and, for single parity, the rotation.
std::string Raid_Layout_Name(const TRaidCandidate& Candidate);

}  // namespace quarvel
