#include "drive/drive_list.h"

#include <glob.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "drive/block_device_platform.h"
#include "drive/logical_disk.h"
#include "drive/part_list.h"
#include "foundation/error_handler.h"
#include "foundation/file_identity.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper_Extension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(path.substr(dot));
}

bool Has_Wildcards(const std::string& text) {
  return text.find_first_of("*?[") != std::string::npos;
}

bool Is_Directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The files a path names, in name order: itself when it exists ("a[1].img" is a name, not a
// pattern), else the entries matching it as a pattern.
std::vector<std::string> Matching_Files(const std::string& pattern) {
  struct stat st {};
  if (stat(pattern.c_str(), &st) == 0) return {pattern};
  std::vector<std::string> found;
  if (!Has_Wildcards(pattern)) return found;
  glob_t matches{};
  if (glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
    for (size_t i = 0; i < matches.gl_pathc; ++i) {
      const std::string path = matches.gl_pathv[i];
      // A pattern is meant to pick image files.
      if (Is_Directory(path)) continue;
      found.push_back(path);
    }
  }
  globfree(&matches);
  return found;
}

std::string Full_Path(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// A kernel name of a volume the platform lists ("sda1", "dm-0"), in its own spelling.
std::string Volume_Name(const std::string& text) {
  if (text.empty() || text.find_first_of("/.*?[") != std::string::npos) return {};
  for (const std::string& name : Block_Device_Platform().Volumes())
    if (strcasecmp(name.c_str(), text.c_str()) == 0) return name;
  return {};
}

}  // namespace

TDriveClassId Descriptor_Class(const std::string& Descriptor) {
  // An existing file is an image whatever it is called: "disk-backup.dd" is no DISK descriptor;
  // one named .vim is a virtual image.
  if (Names_Existing_File(Descriptor))
    return Upper_Extension(Upper(Descriptor)) == ".VIM" ? dcScheduledDrive : dcImgFileDrive;
  std::string text = Descriptor;
  if (!text.empty() && text.back() == ':') text.pop_back();
  const std::string upper = Upper(text);
  const std::string ext = Upper_Extension(upper);
  if (ext == ".IMG" || ext == ".IMC" || ext == ".IMZ" || ext == ".E01" || ext == ".VMDK" ||
      ext == ".VHD" || ext == ".VHDX" || ext == ".QCOW2" || ext == ".QCOW")
    return dcImgFileDrive;
  if (upper == "NULL" || (upper.starts_with("NULL(") && upper.ends_with(")")) || ext == ".VIM")
    return dcScheduledDrive;
  // Before the disk prefixes: a volume may be called "hda1".
  if (!Volume_Name(text).empty()) return dcLogicalDisk;
  if (upper.starts_with("FD") || upper.starts_with("HD") || upper.starts_with("DISK"))
    return dcBiosDrive;
  if (upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z') return dcLogicalDisk;
  return dcImgFileDrive;
}

TDriveList::TDriveList(std::vector<TTaggedValue> Range, const TDriveClassDesc* LLCl) {
  if (!LLCl) return;
  Add_Default(std::move(Range), LLCl, false);
  Load_Default(LLCl);
}

void TDriveList::Add_Default(std::vector<TTaggedValue> Range, const TDriveClassDesc* LLCl,
                             bool Loaded) {
  fDefaults.push_back({LLCl, std::move(Range), Loaded});
}

void TDriveList::Load_Default(const TDriveClassDesc* LLCl) {
  const auto it = std::find_if(fDefaults.begin(), fDefaults.end(),
                               [&](const TDefaultDesc& d) { return d.LLCl == LLCl; });
  if (it == fDefaults.end() || it->Loaded) return;
  // Marked first: a Cancel in a drive's error question ends the loading for good, or the next
  // lookup would add the drives found so far a second time.
  it->Loaded = true;
  // Copied: creating a drive may ask the user, and nothing here may hold on to the element.
  const std::vector<TTaggedValue> range = it->Range;
  for (const auto& value : range) {
    if (auto drive = Make_Drive(value, LLCl)) Add(std::move(drive));
  }
}

void TDriveList::Update(const std::vector<TTaggedValue>& Range, const TDriveClassDesc* LLCl) {
  for (const auto& value : Range) {
    if (Get_Drive(value, LLCl)) continue;
    if (auto drive = Make_Drive(value, LLCl)) Add(std::move(drive));
  }
  for (const auto& drive : fItems) drive->Update();
}

int TDriveList::Add(std::unique_ptr<TLowLevelDrive> Item) {
  if (LogProc && Item) LogProc("Found " + Item->Info());
  fItems.push_back(std::move(Item));
  return Count() - 1;
}

TLowLevelDrive* TDriveList::Get(int Index) const {
  return Index >= 0 && Index < Count() ? fItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TDriveList::Put(int Index, std::unique_ptr<TLowLevelDrive> Item) {
  if (Index >= 0 && Index < Count()) fItems[static_cast<size_t>(Index)] = std::move(Item);
}

TLowLevelDrive* TDriveList::Get_Drive(int No) const {
  return Get(No);
}

TLowLevelDrive* TDriveList::Get_Drive(int64_t No, const TDriveClassDesc* LLCl) {
  Load_Default(LLCl);
  return Get_Drive(TTaggedValue(No), LLCl);
}

TLowLevelDrive* TDriveList::Get_Drive(const TTaggedValue& No, const TDriveClassDesc* LLCl) const {
  if (!LLCl) return nullptr;
  for (const auto& drive : fItems) {
    // Only drives of the class are asked: they know what kind of identifier they compare.
    if (LLCl->Class.Is_Instance(*drive) && drive->IsEqualTo(No, LLCl->Class)) return drive.get();
  }
  return nullptr;
}

TLowLevelDrive* TDriveList::Get_Drive(const std::string& DrvLetter) {
  std::string text = DrvLetter;
  if (!Names_Existing_File(text) && !text.empty() && text.back() == ':') text.pop_back();
  const TDriveClassId id = Descriptor_Class(text);
  const TDriveClassDesc* cls = Drive_Class(id);
  Load_Default(cls);
  const std::string upper = Upper(text);
  switch (id) {
    case dcBiosDrive: {
      const int64_t number = upper.starts_with("DISK") ? 128 + Str_To_Int_Def0(upper.substr(4, 2))
                                                       : Str_To_Int_Def0(upper.substr(2, 3));
      return Get_Drive(number, cls);
    }
    case dcLogicalDisk:
      // A letter stands for the n-th volume; a kernel name is compared by the volumes, which
      // ignore case, so the platform's list need not be read again.
      if (upper.size() == 1) return Get_Drive(static_cast<int64_t>(upper[0] - 64), cls);
      return Get_Drive(TTaggedValue(text), cls);
    case dcImgFileDrive:
    case dcScheduledDrive:
      break;
  }
  const std::string pattern = Full_Path(text);
  const std::vector<std::string> files = Matching_Files(pattern);
  Update(std::vector<TTaggedValue>(files.begin(), files.end()), cls);
  // Drives know their image by its full path: a relative name or a pattern finds its drive
  // through the path it stands for (the first match of a pattern).
  if (files.empty()) return nullptr;
  return Get_Drive(TTaggedValue(files.front()), cls);
}

TLowLevelDrive* TDriveList::DriveLetter_To_LLDrive(const std::string& DrvLetter) const {
  for (const auto& drive : fItems)
    if (drive->Is_Called(DrvLetter)) return drive.get();
  return nullptr;
}

std::array<std::unique_ptr<TBootSectorBlock>, 27> TDriveList::Get_Logical_BootSectors() {
  std::array<std::unique_ptr<TBootSectorBlock>, 27> blocks;
  const TDriveClassDesc* volumes = Drive_Class(dcLogicalDisk);
  // The volumes are created on first use: a list holding their range has none before.
  Load_Default(volumes);
  for (const auto& drive : fItems) {
    const int32_t no = drive->Get_No();
    if (!volumes->Class.Is_Instance(*drive) || no < 1 || no > 26) continue;
    // Zeros stand where the boot sector cannot be read.
    auto block = std::make_unique<TBootSectorBlock>();
    block->fill(0);
    uint16_t code = 0;
    drive->Read(0, 1, block->data(), code);
    blocks[static_cast<size_t>(no)] = std::move(block);
  }
  return blocks;
}

void TDriveList::Make_Mapping() {
  // A volume whose boot sector could be read, with where the system places it (asked once).
  struct TVolumeItem {
    TLogicalDisk* Volume;
    TPartItem* Item;
    bool Has_Extent;
    TDiskExtent Extent;
  };
  const TDriveClassDesc* disks = Drive_Class(dcBiosDrive);
  std::vector<TPartItem*> partitions;
  std::vector<TVolumeItem> volumes;
  for (const auto& drive : fItems) {
    if (disks->Class.Is_Instance(*drive)) {
      if (const TPartList* list = drive->Get_Part_List(true, false))
        for (int i = 0; i < list->Count(); ++i) partitions.push_back(list->Get_PartItem(i));
    } else if (auto* volume = dynamic_cast<TLogicalDisk*>(drive.get())) {
      const TPartList* own = volume->Get_Part_List(false, false);
      if (own == nullptr || own->Count() != 1) continue;
      TVolumeItem entry{volume, own->Get_PartItem(0), false, {}};
      entry.Has_Extent = volume->Get_Volume_Disk_Extent(entry.Extent);
      volumes.push_back(entry);
    }
  }
  // Partitions that look alike (empty or freshly formatted ones) cannot be told apart by their
  // boot sectors.
  std::map<std::string, int> seen;
  for (const TPartItem* item : partitions) ++seen[item->Md5Hash];
  for (TPartItem* item : partitions)
    if (seen[item->Md5Hash] > 1) item->Ambigous = true;

  for (const TVolumeItem& v : volumes) {
    TPartItem* mine = v.Item;
    for (TPartItem* item : partitions) {
      if (item->Md5Hash != mine->Md5Hash) continue;
      if (item->Ambigous) {
        const bool confirmed =
            v.Has_Extent ? item->Compare_To_DiskExtent(v.Extent)
                         : item->Compare_To_DeviceNumber(v.Volume->Get_Storage_Device_Number());
        if (!confirmed) {
          mine->Ambigous = true;
          continue;
        }
      }
      // A volume has one place; a second candidate only marks it ambiguous.
      if (item->Sectors >= mine->Sectors) {
        if (mine->Has_Mappings())
          mine->Ambigous = true;
        else
          item->Add_Mapping(mine);
      }
    }
  }
  // Items on either side that found exactly one counterpart are settled, the volume's own item
  // included: a look-alike its extent ruled out does not make it doubtful.
  std::vector<TPartItem*> settled = partitions;
  for (const TVolumeItem& v : volumes) settled.push_back(v.Item);
  for (TPartItem* item : settled)
    if (item->Mapping_Count() == 1) item->Ambigous = false;

  for (const TVolumeItem& v : volumes)
    if (v.Has_Extent && v.Item->Has_Mappings() &&
        !v.Item->Get_Mapping(0)->Compare_To_DiskExtent(v.Extent))
      v.Item->Remove_Mapping();
  Mapped = true;
}

std::unique_ptr<TLowLevelDrive> TDriveList::Make_Drive(const TTaggedValue& Value,
                                                       const TDriveClassDesc* LLCl) {
  if (!LLCl || !LLCl->Create) return nullptr;
  try {
    auto drive = LLCl->Create(Value, LogProc);
    if (!drive || drive->Get_No() == -1) return nullptr;
    return drive;
  } catch (const std::exception& e) {
    if (Handle_Error(e, "Error creating DriveList entry (XR#241)", mbIgnore | mbCancel) == mrCancel)
      throw;
    return nullptr;
  }
}

std::vector<TTaggedValue> Physical_Disk_Range() {
  std::vector<TTaggedValue> range;
  for (int64_t n = 128; n <= 143; ++n) range.emplace_back(n);
  return range;
}

std::vector<TTaggedValue> Volume_Range() {
  std::vector<TTaggedValue> range;
  for (int64_t n = 1; n <= 26; ++n) range.emplace_back(n);
  return range;
}

void Add_Shared_Defaults(TDriveList& List) {
  std::vector<TTaggedValue> disks = {int64_t{0}, int64_t{1}};
  for (const TTaggedValue& n : Physical_Disk_Range()) disks.push_back(n);
  List.Add_Default(std::move(disks), Drive_Class(dcBiosDrive), false);
  List.Add_Default(Volume_Range(), Drive_Class(dcLogicalDisk), false);
}

TDriveList& Shared_Drive_List() {
  static TDriveList shared;
  static const bool initialised = [] {
    Add_Shared_Defaults(shared);
    return true;
  }();
  (void)initialised;
  return shared;
}

}  // namespace quarvel
