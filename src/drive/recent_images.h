// The image files of earlier sessions, kept as one settings text ("a.img;b.img;", newest
// first) so that they are in the drive list again after a restart.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarvel {

class TDriveList;

inline constexpr int kMaxRecentImages = 6;
inline constexpr const char* kRecentImagesKey = "\\SOFTWARE\\Velden Software\\Quarvel";
inline constexpr const char* kRecentImagesValue = "RecentImages";

// The names of a list text in order; empty pieces are skipped.
std::vector<std::string> Split_Recent_Images(const std::string& Text);

// The list text with FileName in front of Old. Repeated names, names Exists rejects and names
// beyond the sixth fall out. Names are compared whole, so a name that merely occurs inside
// another (a.im and a.img) is a different file and is kept.
std::string Recent_Images_With(const std::string& Old, const std::string& FileName,
                               const std::function<bool(const std::string&)>& Exists);

std::string Read_Recent_Images();
void Write_Recent_Images(const std::string& Text);

// Puts FileName first in the stored list, dropping files that no longer exist.
void Remember_Recent_Image(const std::string& FileName);

// Opens every stored image that still exists as a drive of DList, oldest position first as
// stored. Errors of opening an image propagate.
void Reopen_Recent_Images(TDriveList& DList);

}  // namespace quarvel
