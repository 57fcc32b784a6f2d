// TPartItem: one partition of a drive's partition list (a table entry of a disk, or the whole
// of a logical volume), with the texts that describe it and its links to the items of other
// drives that occupy the same sectors.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_types.h"

namespace quarvel {

class TLowLevelDrive;

// Where the operating system places a volume on a disk.
struct TDiskExtent {
  int64_t DiskNumber = 0;  // n of the physical disk 128 + n
  int64_t StartingOffset = 0;
  int64_t ExtentLength = 0;  // bytes
};

// How the operating system numbers the device a volume lives on.
struct TStorageDeviceNumber {
  static constexpr int32_t kDiskType = 7;
  int32_t DeviceType = 0;
  int32_t DeviceNumber = 0;      // n of the physical disk 128 + n
  int32_t PartitionNumber = -1;  // 1-based; -1 for a device without partitions
};

class TPartItem {
 public:
  TPartItem() = default;
  // Unlinks itself from every counterpart, so no item is left pointing at it.
  ~TPartItem();
  TPartItem(const TPartItem&) = delete;
  TPartItem& operator=(const TPartItem&) = delete;

  // --- texts; sector numbers carry the drive's Tlt marker ---

  std::string Info_StartSector() const;
  std::string Info_Sectors() const;
  // "DISK0#2 sector 2,048 (204,800 sectors)".
  std::string Info() const;
  // "DISK0#2", "DISK0#FREE" for a gap, "???" for a logical item.
  std::string Physical_Drive_Partition() const;
  // DriveLetter for a logical item, else Physical_Drive_Partition.
  std::string Info2() const;
  // Desc up to and including its first ")".
  std::string Part_Info() const;
  // Desc without the size at its end, " GPT partition " shortened to " GPT part ".
  std::string Desc_Shortened() const;
  // The type byte of a table entry (EAssertionFailed for a logical item).
  uint8_t Physical_Partition_Type() const;
  // "Ext. " for an item below the master table, then "NTFS (7)".
  std::string Physical_Partition_Type_AsString() const;
  // Sectors * 512 bytes, "100 MB".
  std::string Get_Capacity_AsString() const;

  // --- links to the items of other drives ---

  // Links this item and Item both ways; linking again is harmless. A logical item that already
  // has a different counterpart is a broken invariant (EAssertionFailed).
  void Add_Mapping(TPartItem* Item);
  // Removes this item from every counterpart's list, then drops its own list.
  void Remove_Mapping();
  bool Has_Mappings() const { return Mappings && !Mappings->empty(); }
  int Mapping_Count() const { return Mappings ? static_cast<int>(Mappings->size()) : 0; }
  TPartItem* Get_Mapping(int Index) const;
  // The same disk, start and length (within one physical sector).
  bool Compare_To_DiskExtent(const TDiskExtent& DE) const;
  // A disk device with the same disk number and partition number.
  bool Compare_To_DeviceNumber(const TStorageDeviceNumber& SDN) const;
  // The drive of the one counterpart of an unambiguous physical item, else nullptr.
  TLowLevelDrive* Physical_Mapped_LogicalDrive() const;
  bool Physical_Might_Be_LogicalDrive(const TLowLevelDrive* LogDisk) const;
  // "??" when ambiguous, "?" without counterparts, else their Info texts.
  std::string Info_Mappings() const;
  // "DISK0#1 => C:", "DISK0#1 => (none)", "*DISK0#1 => C: *D:".
  std::string Info_Mappings2() const;
  std::string Mapped_Drive() const;
  std::string Mapped_PartitionNumber() const;
  std::string Mapped_StartSector() const;
  std::string Mapped_Sectors() const;
  std::string Mapped_Capacity() const;

  // --- fields ---

  bool Logical = false;
  bool Bootable = false;
  uint8_t PartitionType = 0;
  int64_t StartSector = 0;  // 512-byte sectors
  int64_t Sectors = 0;
  bool Extended = false;
  int32_t PartitionNumber = 0;
  std::string GUID;
  std::array<uint8_t, kDriveSectorSize> OriginalBootSector{};
  std::string Md5Hash;
  int32_t VeldenDriveNumber = 0;
  std::string DriveLetter;
  std::string Desc;
  bool Ambigous = false;
  TLowLevelDrive* Drive = nullptr;  // not owned
  // The counterparts, not owned; made on the first link.
  std::unique_ptr<std::vector<TPartItem*>> Mappings;

 private:
  std::string Tlt() const;
  // "??" when ambiguous, "?" without counterparts, else Text of each counterpart joined by
  // Separator: Info_Mappings and the Mapped_* texts.
  template <class F>
  std::string Join_Mappings(const char* Separator, F Text) const;
};

}  // namespace quarvel
