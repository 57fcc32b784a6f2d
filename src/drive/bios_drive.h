// TBiosDrive: a whole physical disk, drive number 128 + n for the n-th whole disk the platform
// lists. It is opened read-only as a raw device, measured by the geometry probe and read with
// positioned reads; it names itself for lists and dialogs with the disk's model, serial number
// and the signature of its partition table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drive/block_device_platform.h"
#include "drive/low_level_drive.h"

namespace quarvel {

// What a disk says about itself, asked once at creation.
class THDDInfo {
 public:
  THDDInfo(TBlockDevicePlatform& Platform, uint8_t DrvNo, const std::string& DeviceName);

  bool IsInfoAvailable() const { return FInfoAvailable; }
  std::string SerialNumberText() const { return FSerialNumber; }
  // The serial number read as a decimal number, 0 when it is not one.
  int64_t SerialNumberInt() const;

  uint8_t FDriveNumber;
  bool FInfoAvailable = false;
  std::string FProductRevision;
  std::string FProductId;
  std::string FSerialNumber;
  std::string FVendorId;
};

class TBiosDrive : public TLowLevelDrive {
 public:
  // Opens disk DrvNo - 128; a number without a disk (or a floppy unit, which this platform
  // does not offer) leaves the drive closed (No = -1).
  explicit TBiosDrive(int32_t DrvNo, LogMsgProc ALogProc = {});
  // The same on the given platform (not owned; it must outlive the drive).
  TBiosDrive(TBlockDevicePlatform& Platform, int32_t DrvNo, LogMsgProc ALogProc = {});
  ~TBiosDrive() override;

  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override;
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Read_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, uint8_t* Buf,
                 uint16_t& ErrCode) override;
  // Never reached: devices are opened read-only.
  bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Write_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, const uint8_t* Buf,
                  uint16_t& ErrCode) override;
  int DriveKind() const override { return 0; }
  int64_t Total_Sectors() const override;
  std::string Info_Drive_Typ() const override;
  std::string Info_Drive_Letter_Virtual() const override;
  std::string Info_Device_Path() const override;
  std::string Info_Drive_Letter_Ex() const override;
  std::string Info_Drive_Letter_Exx() const override;
  std::string Info_For_Treeview() const override;
  std::string Info_For_Treeview_Exx() const override;
  std::string Info() const override;
  void Info_Details_QVX_Table(TDetailTable& A) override;
  std::string Info_Details_QVX(bool Html) override;
  std::string Info_Error_Code(uint16_t ErrCode) const override;
  bool Reopen() override;
  const char* ClassName() const override { return "TBiosDrive"; }
  // Every duplicate opens the file or device anew and reads it at explicit offsets.
  bool Reads_In_Parallel() const override { return true; }
  // The device file and, for a loop device, the file behind it; none while closed.
  std::vector<std::string> Source_Files() const override;

  bool Is_X13() const { return X13Extensions; }
  // Whether a volume named LogDrvName lies on this disk, by the drive list's mapping.
  bool Contains_LogicalDrive(const std::string& LogDrvName);
  // The disk's model; empty when unknown.
  std::string Get_IDE_Name() const;
  std::string Get_HDD_ProductID() const { return Get_IDE_Name(); }
  std::string Get_HDD_SerialNo() const;
  // The 32-bit disk signature of the partition table (bytes 440 to 443 of sector 0), -1 when
  // sector 0 cannot be read.
  int32_t Get_Disk_ID();

  // The kernel name of the disk ("sda"); empty when the drive is closed.
  const std::string& Device_Name() const { return fDeviceName; }
  int64_t Get_LBASecs() const { return LBASecs; }
  const RGeometry& Get_Geo() const { return Geo; }

 protected:
  bool X13Extensions = false;
  int64_t LBASecs = 0;
  int32_t IgnoreLockLevel = 0;
  // Filled on first request for the model or serial.
  mutable std::unique_ptr<THDDInfo> HDDInfo;

 private:
  std::string Name_Suffix() const;
  const THDDInfo* Hdd_Info() const;
  bool Open_Device();

  TBlockDevicePlatform* fPlatform;
  std::string fDeviceName;
};

// The text of a disk-service error code, empty for codes the table does not know.
std::string Disk_Service_Error_Text(uint16_t ErrCode);
// The text of an error code of a disk or volume read. The device layer reports the system's
// error numbers, which overlap the disk-service codes (5 is an I/O error, not a failed reset):
// a number the system knows gets its message and the code, then the disk-service table
// answers, and DriveText (the drive layer's own text) is the last resort.
std::string Device_Error_Text(uint16_t ErrCode, const std::string& DriveText);

}  // namespace quarvel
