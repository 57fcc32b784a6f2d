/*
 * Opens the members of a RAID set and keeps their drives, names and source files in step. Image
 * files get a drive that the set creates and owns. Disks and volumes reuse the drive passed in,
 * which the set does not own. Open stops at the first member that fails, and the members before it
 * stay in the lists.
 */
#include "ui/raid_member_set.h"

#include <filesystem>

#include "image/image_drive_factory.h"
#include "image/img_file_drive.h"

namespace quarvel {

std::string TRaidMemberSet::Open(const std::vector<TRaidMemberEntry>& Entries) {
  for (const TRaidMemberEntry& entry : Entries) {
    TLowLevelDrive* drive = entry.Drive;
    if (drive == nullptr) {
      // Any entry without a drive is opened as an image, and the drive is kept in fOwned so it
      // lives as long as the set.
      fOwned.push_back(Create_Image_Drive(entry.Name));
      drive = fOwned.back().get();
      // The first image file's folder becomes the folder of the default virtual image path.
      if (fFirstFile.empty()) fFirstFile = entry.Name;
      // The member file itself is protected, as well as the files its drive reports below.
      fSources.push_back(entry.Name);
    }
    // A failing image member stays in fOwned and fSources but is added to neither fDrives nor
    // fNames.
    if (!drive->Is_Open() || !Check_Drive_Has_Sectors(*drive)) return entry.Name;
    for (const std::string& file : drive->Source_Files()) fSources.push_back(file);
    fDrives.push_back(drive);
    fNames.push_back(entry.Name);
  }
  return {};
}

TProtectedFiles TRaidMemberSet::Protected(const std::vector<std::string>& Also) const {
  std::vector<std::string> files = fSources;
  files.insert(files.end(), Also.begin(), Also.end());
  return TProtectedFiles(files);
}

std::string TRaidMemberSet::Default_Vim_Path(const TRaidCandidate& Candidate) const {
  namespace fs = std::filesystem;
  const fs::path folder = fFirstFile.empty() ? fs::path() : fs::path(fFirstFile).parent_path();
  const std::string stem = Raid_Layout_Name(Candidate);
  fs::path path = folder / (stem + ".vim");
  std::error_code ec;
  // A name that is there in any form, a dangling link included, is taken.
  for (int n = 2; n < 1000 && fs::exists(fs::symlink_status(path, ec)); ++n)
    path = folder / (stem + "-" + std::to_string(n) + ".vim");
  return path.string();
}

std::string Raid_Layout_Name(const TRaidCandidate& Candidate) {
  // The level appears as the numeric value of its enum.
  std::string name = "raid" + std::to_string(static_cast<int>(Candidate.Level));
  if (Candidate.Level == TRaidLevel::Raid5 && Candidate.Rotation != TParityRotation::None)
    name += "-" + Rotation_Text(Candidate.Rotation);
  return name;
}

}  // namespace quarvel
