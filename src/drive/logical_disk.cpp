/*
 * Opens one volume as a read-only drive and gathers facts about it. The constructor resolves a
 * volume number or kernel name against the platform's volume list and probes the geometry. Measure
 * then fills label, file system, serial and free space, corrects the sector count from mount
 * figures and a FAT boot sector, and opens the device. Reads go straight to the device; in-range
 * writes always fail with kErrReadOnly. The partition list holds one item for the whole volume,
 * and the Physical_* queries follow that item's first mapping to a disk's partition.
 */
#include "drive/logical_disk.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "drive/bios_drive.h"
#include "drive/device_io.h"
#include "drive/part_list.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/text_format.h"
#include "foundation/text_parse.h"
#include "fs/fat_boot_sector.h"
#include "fs/ntfs_boot_sector.h"

namespace quarvel {

namespace {

// Caps a 64-bit count at UINT32_MAX, so the 32-bit fields saturate instead of wrapping.
uint32_t Clamp32(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

// File systems whose reported total space is the volume's size; Linux file systems report
// their total after metadata overhead, which would cut the end off the map.
bool Total_Space_Is_Volume_Size(const std::string& fs) {
  // rfind at position 0 is a prefix test, so "FAT" and "FAT32" both match.
  return fs == "NTFS" || fs == "exFAT" || fs.rfind("FAT", 0) == 0;
}

bool Is_Hex(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

std::string File_System_Name(const TVolumeFacts& Facts) {
  // A vfat volume whose Version is "FAT32" gives "FAT32"; any other vfat version gives "FAT".
  if (Facts.Type == "vfat") return Facts.Version == "FAT32" ? "FAT32" : "FAT";
  if (Facts.Type == "ntfs") return "NTFS";
  if (Facts.Type == "exfat") return "exFAT";
  return Facts.Type;
}

uint32_t Volume_Serial_From_Uuid(const std::string& Uuid) {
  std::string hex;
  for (char c : Uuid)
    if (c != '-') hex.push_back(c);
  // Hyphens are dropped first. A UUID "1A2B-3C4D" becomes "1A2B3C4D" and is taken whole as
  // 0x1A2B3C4D, while a 16-digit "0123456789ABCDEF" gives "89ABCDEF". A UUID with fewer than 8
  // digits or with non-hex characters gives 0.
  if (hex.size() < 8 || !Is_Hex(hex)) return 0;
  // An NTFS serial has 64 bits; the system shows its low half.
  const std::string part = hex.size() == 16 ? hex.substr(8) : hex.substr(0, 8);
  return static_cast<uint32_t>(std::stoul(part, nullptr, 16));
}

TLogicalDisk::TLogicalDisk(const TTaggedValue& Id, LogMsgProc ALogProc)
    : TLogicalDisk(Block_Device_Platform(), Id, std::move(ALogProc)) {}

TLogicalDisk::TLogicalDisk(TBlockDevicePlatform& Platform, const TTaggedValue& Id,
                           LogMsgProc ALogProc)
    : TLowLevelDrive(std::move(ALogProc)), fPlatform(&Platform) {
  // No stays -1 and fDeviceName stays empty on every early return below; that pair is how the rest
  // of the class sees a closed volume.
  No = -1;
  const std::vector<std::string> volumes = fPlatform->Volumes();
  // index == volumes.size() serves as "not found". A number outside 1..count leaves it so.
  size_t index = volumes.size();
  if (const auto* number = std::get_if<int64_t>(&Id)) {
    if (*number >= 1 && *number <= static_cast<int64_t>(volumes.size()))
      index = static_cast<size_t>(*number - 1);
  } else {
    const std::string& name = std::get<std::string>(Id);
    // Names are compared without regard to case, and the loop condition stops at the first match.
    for (size_t i = 0; i < volumes.size() && index == volumes.size(); ++i)
      if (strcasecmp(volumes[i].c_str(), name.c_str()) == 0) index = i;
  }
  if (index == volumes.size()) return;
  fDeviceName = volumes[index];
  // The probe fills Geo and PhysicalBytesPerSector. On failure the name is cleared, so Reopen,
  // Source_Files and Info_Device_Path treat the drive as closed.
  if (!Probe_Geometry(*fPlatform, fDeviceName, Geo, PhysicalBytesPerSector, LogProc)) {
    fDeviceName.clear();
    return;
  }
  // No is the 1-based list position, so it agrees with a numeric Id. It is set only once the probe
  // has worked.
  No = static_cast<int32_t>(index + 1);
  Measure();
}

TLogicalDisk::~TLogicalDisk() {
  fPlatform->Close(hDrive);
  hDrive = -1;
}

void TLogicalDisk::Measure() {
  // The probe has just measured the device; the file system's figures may change Geo.Secs.
  const int64_t device_sectors = Geo.Secs;
  const TVolumeFacts facts = fPlatform->Probe_Volume(fDeviceName);
  VolInfo.VolumeName = facts.Label;
  VolInfo.FileSystemName = File_System_Name(facts);
  VolInfo.SerialNo = Volume_Serial_From_Uuid(facts.Uuid);

  const TMountFacts mount = fPlatform->Mount_Facts(fDeviceName);
  if (mount.Mounted) {
    VolInfo.MaxFileNameLength = Clamp32(mount.NameMax);
    const auto sector = static_cast<uint64_t>(PhysicalBytesPerSector);
    FreeSpaceInfo.BytesPerSector = static_cast<uint32_t>(sector);
    // Sectors per cluster is the fragment size over the physical sector size, at least 1. A
    // 4096-byte fragment on 512-byte sectors gives 8.
    FreeSpaceInfo.SectorsPerCluster = Clamp32(std::max<uint64_t>(1, mount.FragmentSize / sector));
    FreeSpaceInfo.NumberOfFreeClusters = Clamp32(mount.FreeBlocks);
    FreeSpaceInfo.TotalNumberOfClusters = Clamp32(mount.Blocks);
    // Blocks times FragmentSize is the file system's total in bytes. For the file systems
    // Total_Space_Is_Volume_Size accepts, it replaces Geo.Secs in 512-byte units: 1,000,000 blocks
    // of 4096 bytes give 8,000,000 sectors. A total under one sector keeps the probed count.
    const auto total = static_cast<int64_t>(mount.Blocks * mount.FragmentSize);
    if (Total_Space_Is_Volume_Size(VolInfo.FileSystemName) && total / kDriveSectorSize != 0 &&
        total / kDriveSectorSize != Geo.Secs)
      Geo.Secs = total / kDriveSectorSize;
    // BigFreeBytes stays 0 for an unmounted volume, so Total_Sectors_Free then reports no free
    // space.
    BigFreeBytes = static_cast<int64_t>(mount.FreeBlocks * mount.FragmentSize);
  }
  // Cylinders are recomputed even without a mount, so Geo.C always follows the current Geo.Secs.
  Recompute_Cylinders();
  const bool optical = fDeviceName.rfind("sr", 0) == 0;
  // Names starting with "sr" get 5. Otherwise removable devices get 2 and every other device gets
  // 3. These are the codes Info_Drive_Typ turns into text.
  DosDriveType = optical ? 5 : fPlatform->Removable(fDeviceName) ? 2 : 3;
  // Apply_Fat_Size needs the open handle. It is bounded by the probed device count, not by the
  // mount-adjusted Geo.Secs. If opening fails, hDrive stays negative and the FAT check is skipped.
  if (Open_Device()) Apply_Fat_Size(device_sectors);
}

void TLogicalDisk::Recompute_Cylinders() {
  // C is Secs / H / S, rounded. 8,000,000 sectors with 255 heads and 63 sectors give 8,000,000 /
  // 16065 ≈ 497.98, so 498. Zero heads or sectors leave Geo.C unchanged.
  if (Geo.H != 0 && Geo.S != 0)
    Geo.C = std::llround(static_cast<double>(Geo.Secs) / static_cast<double>(Geo.H) /
                         static_cast<double>(Geo.S));
}

void TLogicalDisk::Apply_Fat_Size(int64_t DeviceSectors) {
  uint8_t boot[kDriveSectorSize];
  uint16_t code = 0;
  // Sector 0 is read straight from the device; a failed read leaves the size as Measure set it.
  if (!Device_Read(*fPlatform, hDrive, 1, boot, code, PhysicalBytesPerSector, 0)) return;
  // Either the trimmed FAT32 type text or the other type text must start with its FAT marker, or
  // the sector is not treated as a FAT boot sector.
  if (!Trim_Spaces(Fat32_Type_Text(boot)).starts_with("FAT32") &&
      !Fat_Type_Text(boot).starts_with("FAT"))
    return;
  const int64_t sectors = Fat_Total_Sectors(boot);
  // A boot sector claiming no sectors, or more than the device has, is not believed.
  if (sectors <= 0 || sectors > DeviceSectors) return;
  // When accepted, the boot sector's count overrides the mount figure Measure may have set.
  Geo.Secs = sectors;
  Recompute_Cylinders();
}

bool TLogicalDisk::Open_Device() {
  int error = 0;
  hDrive = fPlatform->Open(fDeviceName, error);
  // The error from Open is discarded; only a non-negative handle counts as open.
  return hDrive >= 0;
}

std::unique_ptr<TLowLevelDrive> TLogicalDisk::Duplicate_Instance() const {
  // The duplicate is built from the kernel name, so it probes again and opens a handle of its own.
  return std::make_unique<TLogicalDisk>(*fPlatform, TTaggedValue(fDeviceName), LogProc);
}

bool TLogicalDisk::IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const {
  if (!LLCl.Is_Instance(*this)) return false;
  // A string Id matches the kernel name without regard to case. A closed drive, with its empty
  // name, matches no name. Numbers go to the base comparison.
  if (const auto* name = std::get_if<std::string>(&ANo))
    return !fDeviceName.empty() && strcasecmp(name->c_str(), fDeviceName.c_str()) == 0;
  return TLowLevelDrive::IsEqualTo(ANo, LLCl);
}

bool TLogicalDisk::_Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  // An LBA outside 0..Geo.Secs-1 sets kErrGeneric and throws instead of returning false.
  if (LBA < 0 || LBA >= Geo.Secs) {
    ErrCode = kErrGeneric;
    throw ENotifyException(Format("Trying to read non existing sector %d on drive %d", {LBA, No}) +
                           " (XR#260)");
  }
  const bool ok = Device_Read(*fPlatform, hDrive, Count, Buf, ErrCode, PhysicalBytesPerSector, LBA);
  // Failed reads are posted to the bad-transfer log as ioop_ReadLogicalLBA, with the code the
  // device layer set.
  if (!ok) Post_Error_Message(No, ioop_ReadLogicalLBA, LBA, -1, -1, -1, Count, ErrCode);
  return ok;
}

bool TLogicalDisk::_Write(int64_t LBA, int32_t Count, const uint8_t*, uint16_t& ErrCode) {
  if (LBA < 0 || LBA >= Geo.Secs) {
    ErrCode = kErrGeneric;
    throw ENotifyException(Format("Trying to write non existing sector %d on drive %d", {LBA, No}) +
                           " (XR#314)");
  }
  // Every in-range write is posted to the log and fails with kErrReadOnly; Buf is never read.
  ErrCode = kErrReadOnly;
  Post_Error_Message(No, ioop_WriteLogicalLBA, LBA, -1, -1, -1, Count, ErrCode);
  return false;
}

bool TLogicalDisk::Reopen() {
  // The handle is closed before reopening. A drive whose device name was cleared or never found
  // stays closed, and Reopen returns false.
  fPlatform->Close(hDrive);
  hDrive = -1;
  return !fDeviceName.empty() && Open_Device();
}

// --- queries ---

std::string TLogicalDisk::Get_Serial_Number_AsString() const {
  // A serial of 0x1A2B3C4D prints as "1A2B-3C4D".
  return Int_To_Hex(VolInfo.SerialNo >> 16, 4) + "-" + Int_To_Hex(VolInfo.SerialNo & 0xFFFFu, 4);
}

std::string TLogicalDisk::Get_FileSysType() const {
  return Trim_Spaces(VolInfo.FileSystemName);
}

bool TLogicalDisk::Locate_On_Disk(TDeviceExtent& Extent, int64_t& DiskIndex) const {
  if (!fPlatform->Extent(fDeviceName, Extent)) return false;
  // A volume without a partition table is its whole disk.
  if (Extent.Disk.empty()) Extent.Disk = fDeviceName;
  const std::vector<std::string> disks = fPlatform->Whole_Disks();
  const auto it = std::find(disks.begin(), disks.end(), Extent.Disk);
  if (it == disks.end()) return false;
  // DiskIndex is the position in the platform's whole-disk list, the n of DISKn.
  DiskIndex = it - disks.begin();
  return true;
}

const TStorageDeviceNumber& TLogicalDisk::Get_Storage_Device_Number() {
  // The result is computed once and cached. A failed lookup is kept with PartitionNumber 0 and is
  // not retried.
  if (StorageDeviceNumber) return *StorageDeviceNumber;
  StorageDeviceNumber = std::make_unique<TStorageDeviceNumber>();
  StorageDeviceNumber->PartitionNumber = 0;
  TDeviceExtent extent;
  int64_t disk = 0;
  if (!Locate_On_Disk(extent, disk)) return *StorageDeviceNumber;
  StorageDeviceNumber->DeviceType = TStorageDeviceNumber::kDiskType;
  StorageDeviceNumber->DeviceNumber = static_cast<int32_t>(disk);
  StorageDeviceNumber->PartitionNumber = extent.Partition;
  return *StorageDeviceNumber;
}

bool TLogicalDisk::Get_Disk_Extent(TDeviceExtent& Extent) const {
  int64_t disk = 0;
  return Locate_On_Disk(Extent, disk);
}

bool TLogicalDisk::Get_Volume_Disk_Extent(TDiskExtent& DE) const {
  TDeviceExtent extent;
  int64_t disk = 0;
  if (!Locate_On_Disk(extent, disk)) return false;
  DE.DiskNumber = disk;
  // Extent figures are 512-byte sectors turned into bytes: a start of 2048 gives an offset of
  // 1,048,576.
  DE.StartingOffset = extent.Start * kDriveSectorSize;
  DE.ExtentLength = extent.Sectors * kDriveSectorSize;
  return true;
}

std::string TLogicalDisk::Info_Free() const {
  return Format("%.0n", {Total_Sectors_Free()});
}

double TLogicalDisk::Perc_Used() const {
  const int64_t total = Total_Sectors();
  const int64_t free = Total_Sectors_Free();
  // For example, 1,000 sectors in total with 250 free give 75.0.
  if (total == 0 || free > total) return 0.0;
  return static_cast<double>(total - free) * 100.0 / static_cast<double>(total);
}

std::string TLogicalDisk::Info_Label_Serial_FileSystem() const {
  return Format("'%s' [%s] %s",
                {VolInfo.VolumeName.empty() ? std::string("(no name)") : VolInfo.VolumeName,
                 Get_Serial_Number_AsString(), Get_FileSysType()});
}

std::string TLogicalDisk::Info_Physical_Location() {
  const TStorageDeviceNumber& number = Get_Storage_Device_Number();
  if (number.DeviceType != TStorageDeviceNumber::kDiskType) return "n/a";
  return Format("%s%d#%d", {"DISK", number.DeviceNumber, number.PartitionNumber});
}

// --- partition list and mapping ---

TPartList* TLogicalDisk::Get_Part_List(bool, bool) {
  // The list is built once. A list left empty by a failed read is kept too, so sector 0 is not
  // read again.
  if (PartList) return PartList.get();
  PartList = std::make_unique<TPartList>();
  uint8_t boot[kDriveSectorSize];
  try {
    uint16_t code = 0;
    // A failed read of sector 0 becomes an exception, which the catch below only logs.
    if (!Read(0, 1, boot, code))
      throw ENotifyException(Format("Error %s reading boot sector (sector %d) of drive '%s'",
                                    {Error_Number_Text(code), 0, Info_Drive_Letter()}) +
                             " (XR#716)");
    // The single item spans sectors 0 to Total_Sectors() and carries the boot sector just read.
    PartList->Add_PartItem(true, false, 0, 0, Total_Sectors(), false, boot, this, No,
                           Info_Drive_Letter(), Info_Drive_Letter(), "");
  } catch (const Exception& e) {
    // A volume without a readable boot sector simply has no item to map.
    Log(e.Message());
  }
  return PartList.get();
}

std::string TLogicalDisk::Info_Mapping() const {
  // Partition 0 is the one item Get_Part_List adds.
  const TPartItem* item = Get_Partition(0);
  return item == nullptr ? "?" : item->Info_Mappings();
}

TPartItem* TLogicalDisk::Physical_Item() const {
  const TPartItem* item = Get_Partition(0);
  // Only the item's first mapping is followed.
  return item != nullptr && item->Has_Mappings() ? item->Get_Mapping(0) : nullptr;
}

TLowLevelDrive* TLogicalDisk::Physical_Drive() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->Drive : nullptr;
}

std::string TLogicalDisk::Physical_Drive_Name() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->DriveLetter : "?";
}

int64_t TLogicalDisk::Physical_Velden_Drive_Number() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->VeldenDriveNumber : -1;
}

int64_t TLogicalDisk::Physical_Partition_Number() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->PartitionNumber : -1;
}

int64_t TLogicalDisk::Physical_Offset() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->StartSector : -1;
}

int64_t TLogicalDisk::Physical_Sectors() const {
  const TPartItem* item = Physical_Item();
  return item != nullptr ? item->Sectors : -1;
}

int64_t TLogicalDisk::Physical_Capacity() const {
  const TLowLevelDrive* disk = Physical_Drive();
  return disk != nullptr ? disk->Total_Sectors() : -1;
}

std::string TLogicalDisk::Physical_IDE_Name() const {
  // Only a TBiosDrive has a model name. Any other kind of disk, or no mapping, gives "?".
  const auto* disk = dynamic_cast<const TBiosDrive*>(Physical_Drive());
  return disk != nullptr ? disk->Get_IDE_Name() : "?";
}

bool TLogicalDisk::Shares_Physical_Drive_With(const std::string& LogDrvName) const {
  std::string name = LogDrvName;
  // A trailing colon, as Info_Drive_Letter_Virtual appends, is dropped before comparing.
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name.empty()) return false;
  if (strcasecmp(name.c_str(), fDeviceName.c_str()) == 0) return true;
  auto* disk = dynamic_cast<TBiosDrive*>(Physical_Drive());
  return disk != nullptr && disk->Contains_LogicalDrive(name);
}

const uint8_t* TLogicalDisk::Logical_Boot_Sector() {
  const TPartList* list = Get_Part_List(false, false);
  // Calling this may cause the first read of sector 0. Only a list of exactly one item yields a
  // boot sector.
  return list != nullptr && list->Count() == 1 ? list->Get_PartItem(0)->OriginalBootSector.data()
                                               : nullptr;
}

// --- texts ---

std::string TLogicalDisk::Info_Drive_Typ() const {
  switch (DosDriveType) {
    case 2:
      return "Removable drive";
    case 3:
      return "Logical hard drive";
    case 4:
      return "Network drive";
    case 5:
      return "CD-ROM";
    case 6:
      return "Ram-Disk";
    default:
      return "Unknown";
  }
}

std::string TLogicalDisk::Info_Device_Path() const {
  return fDeviceName.empty() ? std::string() : fPlatform->Device_Path(fDeviceName);
}

std::string TLogicalDisk::Info_Drive_Letter_Virtual() const {
  return fDeviceName + ":";
}

std::string TLogicalDisk::Info_For_Treeview() const {
  return Info_Drive_Typ() + " " + Info_XX() + " (" + Info_Drive_Letter() + ")";
}

std::string TLogicalDisk::Info() const {
  return Format("Log drive %s, handle %d, Geo (%d*%d*%d=%d)",
                {fDeviceName, hDrive, Geo.C, Geo.H, Geo.S, Geo.Secs});
}

void TLogicalDisk::Info_Details_QVX_Table(TDetailTable& A) {
  TLowLevelDrive::Info_Details_QVX_Table(A);
  const auto number = [](int64_t n) { return Format("%.0n", {n}); };
  Add_Table_Row(A, {"Volume label:", VolInfo.VolumeName});
  Add_Table_Row(A, {"Serial number:", Int_To_Str(int64_t{VolInfo.SerialNo})});
  Add_Table_Row(A, {"File system:", Get_FileSysType()});
  Add_Table_Row(A, {"Sectors/Cluster:", number(FreeSpaceInfo.SectorsPerCluster)});
  Add_Table_Row(A, {"Max file name length:", number(VolInfo.MaxFileNameLength)});
  Add_Table_Row(A, {"Bytes per sector:", number(FreeSpaceInfo.BytesPerSector)});
  if (Get_FileSysType() == "NTFS") {
    // Sector 0 as read (and kept) by the checked read.
    if (Md5Hash.empty()) Get_CRC32_Bootsector();
    if (Md5Hash != "ERROR" && Is_Ntfs_Boot_Sector_Quick(OriginalBootSector.data())) {
      const TNtBoot boot = Read_NtBoot(OriginalBootSector.data());
      Add_Table_Row(A, {"Sectors in volume:", number(boot.SecsInVolume) + Tlt()});
      Add_Table_Row(A, {"MFT cluster:", number(boot.Mft1stCluster)});
      Add_Table_Row(A, {"MFT mirr cluster:", number(boot.MftMirr1stCluster)});
      // Both sizes are a signed byte: clusters, or the power of two of the size in bytes.
      Add_Table_Row(A, {"MFT size:", number(static_cast<int8_t>(boot.MftRecSize))});
      Add_Table_Row(A, {"INDX size:", number(static_cast<int8_t>(boot.IndexBufferSize))});
    }
  }
  Add_Table_Row(A, {"Physical location:", Info_Physical_Location()});
  Add_Table_Row(A, {"Total free sectors:", number(Total_Sectors_Free()) + Tlt()});
  Add_Table_Row(A, {"% Used:", Format("%.2f", {Perc_Used()}) + "%"});
  Add_Table_Row(A, {"Physical drive name:", Physical_Drive_Name()});
  Add_Table_Row(A, {"Physical partition#:", number(Physical_Partition_Number())});
  Add_Table_Row(A, {"Physical offset:", number(Physical_Offset())});
  Add_Table_Row(A, {"Physical sectors:", number(Physical_Sectors()) + Tlt()});
  Add_Table_Row(A, {"Physical capacity:", number(Physical_Capacity()) + Tlt()});
  Add_Table_Row(A, {"Physical IDE name:", Physical_IDE_Name()});
  Add_Table_Row(A, {"Mapping:", Info_Mapping()});
}

std::string TLogicalDisk::Info_Details_QVX(bool Html) {
  return Details_Text(Html, Info_Drive_Letter_Ex() + " (" + Info_XX() + ")");
}

std::string TLogicalDisk::Info_Error_Code(uint16_t ErrCode) const {
  return Device_Error_Text(ErrCode, TLowLevelDrive::Info_Error_Code(ErrCode));
}

std::vector<std::string> TLogicalDisk::Source_Files() const {
  // A closed drive names no files.
  if (fDeviceName.empty()) return {};
  return fPlatform->Device_Files(fDeviceName);
}

}  // namespace quarvel
