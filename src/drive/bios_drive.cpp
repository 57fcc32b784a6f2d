/*
 * Reads whole physical disks through a TBlockDevicePlatform, which does the opening, probing and
 * positioned reads, and names them for the drive list and detail views. The constructor picks the
 * disk by index into the platform's Whole_Disks and probes its geometry; only then are No and the
 * device name set, so a failed probe leaves No at -1 and the name empty. Reads pass range checks
 * in _Read on their way to Device_Read, while writes and CHS reads end in a posted error or, for
 * bad arguments, an exception. The identity is fetched on first request and cached; error codes
 * become text by trying system error numbers, then the disk-service table.
 */
#include "drive/bios_drive.h"

#include <strings.h>

#include <cctype>

#include "drive/device_io.h"
#include "drive/part_list.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// The index into Whole_Disks is the drive number minus this, so drive 129 is the second listed
// disk.
constexpr int32_t kFirstDisk = 128;

}  // namespace

// Any code not in the switch, 0 included, gives an empty string, which Device_Error_Text treats as
// unknown.
std::string Disk_Service_Error_Text(uint16_t ErrCode) {
  switch (ErrCode) {
    case 1:
      return "Bad command";
    case 2:
      return "Bad address mark";
    case 3:
      return "Write-protected disk";
    case 4:
      return "Requested sector not found";
    case 5:
      return "Reset failed";
    case 6:
      return "Floppy changed";
    case 7:
      return "Drive parameter activity failed";
    case 8:
      return "DMA failure/overrun";
    case 9:
      return "Attempted DMA across 64K boundary";
    case 10:
      return "Bad sector detected";
    case 11:
      return "Bad track detected";
    case 12:
      return "Invalid media or unsupported track";
    case 13:
      return "Invalid number of sectors on format";
    case 14:
      return "Control data address mark detected";
    case 15:
      return "DMA arbitration level out of range";
    case 16:
      return "Data error (uncorrectable CRC or ECC)";
    case 17:
      return "Data ECC corrected";
    case 32:
      return "Controller failed";
    case 64:
      return "Seek operation failed";
    case 128:
      return "Device failed to respond (timeout)";
    case 170:
      return "Drive not ready";
    case 187:
      return "Undefined error";
    case 204:
      return "Write fault";
    case 224:
      return "Status register error";
    case 255:
      return "Sense operation failed";
    default:
      return {};
  }
}

std::string Device_Error_Text(uint16_t ErrCode, const std::string& DriveText) {
  if (Is_System_Error_Code(ErrCode)) return System_Error_Text(Errno_Of(ErrCode));
  const std::string text = Disk_Service_Error_Text(ErrCode);
  // An empty table text falls back to DriveText, so the result is empty only when DriveText is.
  return text.empty() ? DriveText : text;
}

// --- THDDInfo ---

THDDInfo::THDDInfo(TBlockDevicePlatform& Platform, uint8_t DrvNo, const std::string& DeviceName)
    : FDriveNumber(DrvNo) {
  const TDiskIdentity id = Platform.Identity(DeviceName);
  if (!id.Available) {
    // As the identity query leaves it: the texts say why there is nothing to show.
    const std::string why = "No identity for disk " + Int_To_Str(DrvNo) + " ('" + DeviceName + "')";
    // All four fields get the same explanation, so whichever one a view shows says why;
    // FInfoAvailable stays false, which the model and serial getters of TBiosDrive check before
    // using these texts.
    FProductRevision = FProductId = FSerialNumber = FVendorId = why;
    return;
  }
  FInfoAvailable = true;
  FVendorId = id.Vendor;
  FProductId = id.Model;
  FProductRevision = id.Revision;
  FSerialNumber = id.Serial;
}

int64_t THDDInfo::SerialNumberInt() const {
  // Eighteen decimal digits always fit in int64_t, so longer or empty serials give 0; e.g. "00123"
  // gives 123 and "12A3" gives 0.
  if (FSerialNumber.empty() || FSerialNumber.size() > 18) return 0;
  int64_t value = 0;
  for (char c : FSerialNumber) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// --- TBiosDrive ---

TBiosDrive::TBiosDrive(int32_t DrvNo, LogMsgProc ALogProc)
    : TBiosDrive(Block_Device_Platform(), DrvNo, std::move(ALogProc)) {}

TBiosDrive::TBiosDrive(TBlockDevicePlatform& Platform, int32_t DrvNo, LogMsgProc ALogProc)
    : TLowLevelDrive(std::move(ALogProc)), fPlatform(&Platform) {
  // Set first, so every early return below leaves the drive with No = -1 and no device name.
  No = -1;
  if (DrvNo < kFirstDisk) return;  // no floppy units here
  const auto disks = fPlatform->Whole_Disks();
  const auto index = static_cast<size_t>(DrvNo - kFirstDisk);
  if (index >= disks.size()) return;
  // Probe_Geometry fills Geo and PhysicalBytesPerSector; only after it succeeds are the name,
  // number and sector count recorded, so Reopen on an unprobed drive finds an empty name and
  // fails.
  if (!Probe_Geometry(*fPlatform, disks[index], Geo, PhysicalBytesPerSector, LogProc)) return;
  fDeviceName = disks[index];
  No = DrvNo;
  X13Extensions = true;
  // LBASecs bounds the sector checks of _Read and _Write and, with X13Extensions set here, is what
  // Total_Sectors returns.
  LBASecs = Geo.Secs;
  // A failed open leaves the drive listed; its reads then fail with $FFFF.
  Open_Device();
}

TBiosDrive::~TBiosDrive() {
  fPlatform->Close(hDrive);
  hDrive = -1;
}

bool TBiosDrive::Open_Device() {
  int error = 0;
  hDrive = fPlatform->Open(fDeviceName, error);
  return hDrive >= 0;
}

std::unique_ptr<TLowLevelDrive> TBiosDrive::Duplicate_Instance() const {
  // The copy is built from the platform and number alone, so it runs the disk lookup and probe
  // again and opens a handle of its own.
  return std::make_unique<TBiosDrive>(*fPlatform, No, LogProc);
}

int64_t TBiosDrive::Total_Sectors() const {
  // X13Extensions is set only by a constructor that found and probed its disk; otherwise Geo.Secs
  // answers.
  return X13Extensions ? LBASecs : Geo.Secs;
}

bool TBiosDrive::_Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  // Caller errors, a negative count or a start sector outside 0 to LBASecs - 1, throw; a failed
  // device read instead returns false after posting a message with the ErrCode Device_Read set.
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#172)");
  }
  if (LBA < 0 || LBA >= LBASecs) {
    ErrCode = kErrGeneric;
    throw ENotifyException(Format("Trying to read non existing sector %d on drive %d", {LBA, No}) +
                           " (XR#185)");
  }
  const bool ok = Device_Read(*fPlatform, hDrive, Count, Buf, ErrCode, PhysicalBytesPerSector, LBA);
  if (!ok) Post_Error_Message(No, ioop_ReadLba, LBA, -1, -1, -1, Count, ErrCode);
  return ok;
}

bool TBiosDrive::_Read_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, uint8_t*,
                           uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#212)");
  }
  // Disks are addressed by LBA only.
  ErrCode = kErrGeneric;
  Post_Error_Message(No, ioop_ReadCHS, -1, C, H, S, Count, ErrCode);
  return false;
}

bool TBiosDrive::_Write(int64_t LBA, int32_t Count, const uint8_t*, uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to write invalid number of sectors (%d) on drive %d", {Count, No}));
  }
  if (LBA < 0 || LBA >= LBASecs) {
    ErrCode = kErrGeneric;
    throw ENotifyException(Format("Trying to write non existing sector %d on drive %d", {LBA, No}));
  }
  // Every in-range write is refused with kErrReadOnly and posted, so callers see an ordinary
  // failed write rather than an exception.
  ErrCode = kErrReadOnly;
  Post_Error_Message(No, ioop_WriteLBA, LBA, -1, -1, -1, Count, ErrCode);
  return false;
}

bool TBiosDrive::_Write_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, const uint8_t*,
                            uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to write invalid number of sectors (%d) on drive %d", {Count, No}));
  }
  ErrCode = kErrGeneric;
  Post_Error_Message(No, ioop_WriteCHS, -1, C, H, S, Count, ErrCode);
  return false;
}

bool TBiosDrive::Reopen() {
  // The old handle is closed before any new open, and a drive whose constructor never found its
  // disk has no name, so it stays closed.
  fPlatform->Close(hDrive);
  hDrive = -1;
  return !fDeviceName.empty() && Open_Device();
}

// --- identity ---

const THDDInfo* TBiosDrive::Hdd_Info() const {
  // Floppy numbers and closed drives (No = -1) have no identity. Otherwise it is built on first
  // call into the mutable HDDInfo so const getters can fill it, asked with the index No - 128,
  // e.g. 0 for drive 128.
  if (No < kFirstDisk) return nullptr;
  if (!HDDInfo)
    HDDInfo =
        std::make_unique<THDDInfo>(*fPlatform, static_cast<uint8_t>(No - kFirstDisk), fDeviceName);
  return HDDInfo.get();
}

std::string TBiosDrive::Get_IDE_Name() const {
  const THDDInfo* info = Hdd_Info();
  // Empty when no identity is available, rather than the explanatory text THDDInfo stores in that
  // case.
  return info != nullptr && info->IsInfoAvailable() ? info->FProductId : std::string();
}

std::string TBiosDrive::Get_HDD_SerialNo() const {
  const THDDInfo* info = Hdd_Info();
  return info != nullptr && info->IsInfoAvailable() ? info->FSerialNumber : std::string();
}

int32_t TBiosDrive::Get_Disk_ID() {
  uint8_t sector[kDriveSectorSize];
  uint16_t code = 0;
  // Sector 0 is read straight from the device, bypassing _Read's checks and error posting, so a
  // failure only yields -1; the four bytes combine little-endian, e.g. 78 56 34 12 (hex) give
  // 0x12345678.
  if (!Device_Read(*fPlatform, hDrive, 1, sector, code, PhysicalBytesPerSector, 0)) return -1;
  return static_cast<int32_t>(uint32_t{sector[440]} | uint32_t{sector[441]} << 8 |
                              uint32_t{sector[442]} << 16 | uint32_t{sector[443]} << 24);
}

std::string TBiosDrive::Info_Drive_Typ() const {
  return No >= kFirstDisk ? "Physical hard drive" : "Physical floppy drive";
}

std::string TBiosDrive::Info_Device_Path() const {
  return fDeviceName.empty() ? std::string() : fPlatform->Device_Path(fDeviceName);
}

std::string TBiosDrive::Info_Drive_Letter_Virtual() const {
  return std::string(No >= kFirstDisk ? "HD" : "FD") + Int_To_Str(No) + ":";
}

std::string TBiosDrive::Info_Drive_Letter_Ex() const {
  // No & 127 drops the 128 offset, so drive 129 shows as DISK1.
  return No >= kFirstDisk ? Format("DISK%d", {No & 127}) : Info_Drive_Letter();
}

std::string TBiosDrive::Info_Drive_Letter_Exx() const {
  return No >= kFirstDisk ? Format("DISK%d:", {No & 127}) : Info_Drive_Letter();
}

std::string TBiosDrive::Name_Suffix() const {
  // A failing identity lookup is logged and gives no suffix, so building a list or tree label does
  // not throw from here.
  try {
    const std::string model = Get_IDE_Name();
    return model.empty() ? std::string() : " - " + model;
  } catch (const std::exception&) {
    Log("***Get_IDE_Name exception");
    return {};
  }
}

std::string TBiosDrive::Info_For_Treeview() const {
  return Info_Drive_Typ() + " " + Info_XX() + " (" + Info_Drive_Letter_Ex() + ")" + Name_Suffix();
}

std::string TBiosDrive::Info_For_Treeview_Exx() const {
  return Info_Drive_Typ() + " " + Info_XX() + " (" + Info_Drive_Letter_Exx() + ")" + Name_Suffix();
}

std::string TBiosDrive::Info() const {
  // X marks a drive whose constructor found and probed its disk; a blank means it stopped early.
  return Format("drive %d, %s, Geo (%d*%d*%d=%d), LBA %d, %s",
                {No, X13Extensions ? "X" : " ", Geo.C, Geo.H, Geo.S, Geo.Secs, LBASecs, Info_XX()});
}

void TBiosDrive::Info_Details_QVX_Table(TDetailTable& A) {
  TLowLevelDrive::Info_Details_QVX_Table(A);
  Add_Table_Row(A, {"Drive model:", Get_IDE_Name()});
  Add_Table_Row(A, {"Drive serial:", Get_HDD_SerialNo()});
  // Get_Disk_ID reads sector 0 on each call, so the details show the signature as it is on the
  // disk now.
  Add_Table_Row(A, {"Disk ID:", Int_To_Hex(Get_Disk_ID(), 8)});
}

std::string TBiosDrive::Info_Details_QVX(bool Html) {
  return Details_Text(Html, Info_Drive_Letter_Ex() + " (" + Info_XX() + ")");
}

std::string TBiosDrive::Info_Error_Code(uint16_t ErrCode) const {
  // The base class's text is the last resort when neither the system nor the disk-service table
  // knows the code.
  return Device_Error_Text(ErrCode, TLowLevelDrive::Info_Error_Code(ErrCode));
}

bool TBiosDrive::Contains_LogicalDrive(const std::string& LogDrvName) {
  std::string name = LogDrvName;
  // Dropping one trailing colon and adding one back lets "C" and "C:" match the same mapping; an
  // empty name or a lone colon is never found.
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name.empty()) return false;
  // Volumes are linked under their drive-letter text, the name with a colon.
  name += ':';
  const TPartList* list = Get_Part_List(true, false);
  // strcasecmp makes the match ignore case, so "c:" finds a mapping stored as "C:"; a null
  // partition list gives false.
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    const TPartItem* item = list->Get_PartItem(i);
    for (int m = 0; m < item->Mapping_Count(); ++m)
      if (strcasecmp(item->Get_Mapping(m)->DriveLetter.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

std::vector<std::string> TBiosDrive::Source_Files() const {
  // A drive that never found its disk has no device name and so no files to protect.
  if (fDeviceName.empty()) return {};
  return fPlatform->Device_Files(fDeviceName);
}

}  // namespace quarvel
