#include "drive/recent_images.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "drive/drive_list.h"
#include "foundation/registry_access.h"

namespace quarvel {

namespace {

bool File_Exists(const std::string& Name) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(Name, ignored);
}

}  // namespace

std::vector<std::string> Split_Recent_Images(const std::string& Text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    if (end > start) names.push_back(Text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string Recent_Images_With(const std::string& Old, const std::string& FileName,
                               const std::function<bool(const std::string&)>& Exists) {
  std::vector<std::string> work = Split_Recent_Images(Old);
  if (!FileName.empty()) work.insert(work.begin(), FileName);
  std::string text;
  int kept = 0;
  for (const std::string& name : work) {
    if (kept >= kMaxRecentImages) break;
    // The stored list has always treated a name found anywhere in the names kept so far as a
    // repeat (so a name that is part of a longer kept name drops out); lists written by
    // earlier versions read the same way.
    if (text.find(name) != std::string::npos) continue;
    if (!Exists(name)) continue;
    text += name + ";";
    ++kept;
  }
  return text;
}

std::string Read_Recent_Images() {
  return Reg_Read_String(TRegistryRoot::LocalMachine, kRecentImagesKey, kRecentImagesValue);
}

void Write_Recent_Images(const std::string& Text) {
  // A settings store that cannot be written only costs the list of the next session.
  Reg_Write_String(TRegistryRoot::LocalMachine, kRecentImagesKey, kRecentImagesValue, Text);
}

void Remember_Recent_Image(const std::string& FileName) {
  Write_Recent_Images(Recent_Images_With(Read_Recent_Images(), FileName, File_Exists));
}

void Reopen_Recent_Images(TDriveList& DList) {
  for (const std::string& name : Split_Recent_Images(Read_Recent_Images()))
    if (File_Exists(name)) DList.Get_Drive(name);
}

}  // namespace quarvel
