// TLogicalDisk: one volume (a partition, a device-mapper or md device, a whole disk without a
// partition table) shown as a drive whose sector 0 is the volume's own boot sector. Volumes are
// named by their kernel name ("sda1"); drive number n is the n-th volume the platform lists.
// Besides the sectors it gathers what the system knows about the volume: label, serial number
// and file system from a probe of the device, free space from its mount point, and where it
// lies on its disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drive/block_device_platform.h"
#include "drive/low_level_drive.h"
#include "drive/part_item.h"

namespace quarvel {

class TBiosDrive;

struct TVolInfo {
  std::string VolumeName;
  std::string FileSystemName;
  uint32_t SerialNo = 0;
  uint32_t MaxFileNameLength = 0;
};

struct TFreeSpaceInfo {
  uint32_t SectorsPerCluster = 0;
  uint32_t BytesPerSector = 0;
  uint32_t NumberOfFreeClusters = 0;
  uint32_t TotalNumberOfClusters = 0;
};

class TLogicalDisk : public TLowLevelDrive {
 public:
  // Id is a volume number (1 for the first volume the platform lists) or a kernel name; a
  // volume that does not exist or cannot be measured leaves the drive closed (No = -1).
  explicit TLogicalDisk(const TTaggedValue& Id, LogMsgProc ALogProc = {});
  // The same on the given platform (not owned; it must outlive the drive).
  TLogicalDisk(TBlockDevicePlatform& Platform, const TTaggedValue& Id, LogMsgProc ALogProc = {});
  ~TLogicalDisk() override;

  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override;
  // Compares a number with No and a name with the kernel name.
  bool IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const override;
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override;
  // Never reached: volumes are opened read-only.
  bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) override;
  int DriveKind() const override { return 1; }
  int64_t Total_Sectors() const override { return Geo.Secs; }
  std::string Info_Drive_Typ() const override;
  std::string Info_Drive_Letter_Virtual() const override;
  std::string Info_Device_Path() const override;
  std::string Info_For_Treeview() const override;
  std::string Info() const override;
  void Info_Details_QVX_Table(TDetailTable& A) override;
  std::string Info_Details_QVX(bool Html) override;
  std::string Info_Error_Code(uint16_t ErrCode) const override;
  // One item describing the whole volume, built from sector 0 on the first call; empty when
  // sector 0 cannot be read.
  TPartList* Get_Part_List(bool AFlattened, bool SuppressExtended) override;
  // "?" until the volume's item has been linked with a partition of a disk.
  std::string Info_Mapping() const override;
  bool Reopen() override;
  const char* ClassName() const override { return "TLogicalDisk"; }
  // Every duplicate opens the file or device anew and reads it at explicit offsets.
  bool Reads_In_Parallel() const override { return true; }
  // The device file and, for a loop device, the file behind it; none while closed.
  std::vector<std::string> Source_Files() const override;

  const std::string& Device_Name() const { return fDeviceName; }
  const RGeometry& Get_Geo() const { return Geo; }
  uint32_t Get_Serial_Number() const { return VolInfo.SerialNo; }
  // "1A2B-3C4D": the high and low 16 bits in hexadecimal.
  std::string Get_Serial_Number_AsString() const;
  std::string Get_Volume_Label() const { return VolInfo.VolumeName; }
  std::string Get_FileSysType() const;
  int32_t Get_Dos_Drive_Type() const { return DosDriveType; }
  uint32_t Get_Sectors_Per_Cluster() const { return FreeSpaceInfo.SectorsPerCluster; }
  const TFreeSpaceInfo& Get_FreeSpaceInfo() const { return FreeSpaceInfo; }
  // The disk (DeviceType 7, DeviceNumber n of DISKn) and kernel partition number (0 for a
  // disk without partitions) holding the volume; all zero when it is not on a listed disk.
  const TStorageDeviceNumber& Get_Storage_Device_Number();
  // Where the volume lies on its disk, as sysfs tells; false for a volume that is not a
  // partition of a listed disk.
  bool Get_Disk_Extent(TDeviceExtent& Extent) const;
  // The same as the extent the drive list matches partitions with: this platform's
  // counterpart of a volume's disk extents, of which a volume here has at most one.
  bool Get_Volume_Disk_Extent(TDiskExtent& DE) const;
  int64_t Total_Sectors_Free() const { return BigFreeBytes / kDriveSectorSize; }
  std::string Info_Free() const;
  // Per cent of the volume in use; 0 when the total is 0 or the free figure exceeds it.
  double Perc_Used() const;
  std::string Info_Label_Serial_FileSystem() const;
  // "DISK1#2": the disk and partition holding the volume, "n/a" when unknown.
  std::string Info_Physical_Location();

  // Where the drive list's mapping puts the volume: the partition item of a physical disk
  // linked with the volume's own item, or nullptr before the mapping.
  TPartItem* Physical_Item() const;
  // The disk of that item (a TBiosDrive), or nullptr.
  TLowLevelDrive* Physical_Drive() const;
  // Its DriveLetter text ("DISK0"), or "?".
  std::string Physical_Drive_Name() const;
  // The item's drive number, partition number, start and length; -1 without a mapping.
  int64_t Physical_Velden_Drive_Number() const;
  int64_t Physical_Partition_Number() const;
  int64_t Physical_Offset() const;
  int64_t Physical_Sectors() const;
  // The whole disk's sectors; -1 without a mapping.
  int64_t Physical_Capacity() const;
  // The disk's model, or "?".
  std::string Physical_IDE_Name() const;
  // Whether LogDrvName ("sda1", "sda1:") names this volume or, by the mapping, a volume on the
  // same disk.
  bool Shares_Physical_Drive_With(const std::string& LogDrvName) const;
  // Sector 0 as kept in the volume's item, or nullptr without the item.
  const uint8_t* Logical_Boot_Sector();

 protected:
  std::unique_ptr<TStorageDeviceNumber> StorageDeviceNumber;
  TVolInfo VolInfo;
  TFreeSpaceInfo FreeSpaceInfo;
  int32_t DosDriveType = 0;
  int64_t BigFreeBytes = 0;

 private:
  bool Open_Device();
  // Where the volume lies and the index of its disk among the platform's whole disks (a volume
  // without a partition table being its whole disk); false when it is on no listed disk.
  bool Locate_On_Disk(TDeviceExtent& Extent, int64_t& DiskIndex) const;
  void Measure();
  // A FAT boot sector says exactly how many sectors its volume has, up to DeviceSectors.
  void Apply_Fat_Size(int64_t DeviceSectors);
  void Recompute_Cylinders();

  TBlockDevicePlatform* fPlatform;
  std::string fDeviceName;
};

// The file-system name a probe result stands for, in the form the system shows ("FAT32",
// "FAT", "NTFS", "exFAT"; other types as probed).
std::string File_System_Name(const TVolumeFacts& Facts);
// The 32-bit volume serial number a probed UUID holds: "1A2B-3C4D" for FAT, the low half of an
// NTFS serial, the first 32 bits of anything longer; 0 when there is none.
uint32_t Volume_Serial_From_Uuid(const std::string& Uuid);

}  // namespace quarvel
