/*
 * Holds the drive behaviour that does not depend on the device: the program-wide access mode, the
 * viewing window, the partition list, CRCs and the signature, a sector cursor, the sector cache's
 * life and a plausibility check of the size. The partition list is parsed on the first
 * Get_Part_List call and kept, so the flags of that first call decide its shape for every later
 * caller. The cursor methods, Get_CRC32 and Get_CRC32_Bootsector all read through Get_Read_Ptr, so
 * the sector cache serves them and may be created by them. Get_CRC32_Bootsector relies on a read
 * of sector 0 to fill Md5Hash and OriginalBootSector.
 */
#include "drive/low_level_drive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drive/part_list.h"
#include "drive/partition_table_parser.h"
#include "drive/sector_digest.h"
#include "engine/sector_statistics.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/list64.h"
#include "foundation/log.h"
#include "foundation/messages.h"
#include "foundation/options_store.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// Shared by every drive: a Set_Access_Mode call changes how Write treats all of them at once.
TAccessMode gAccessMode = am_ReadOnly;

// Byte length of one logical sector, the length each CRC pass below hashes.
constexpr size_t kSector = kDriveSectorSize;

// Sector counts of drives whose size a BIOS (or an operating system) typically misreports.
constexpr int64_t kSectors8GB = 16450560;
// 268435456 is 2^28 sectors; at 512 bytes each that is about 137 GB, the 28-bit limit named in
// Size_Check's message.
constexpr int64_t kSectors137GB = 268435456;

// The four-iterator std::equal makes texts of different length unequal. Only ASCII letters are
// folded; every other byte must match exactly.
bool Same_Text_Ignoring_Case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Adding 32 maps 'A'..'Z' onto 'a'..'z', so "C:" and "c:" compare equal.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

TAccessMode Access_Mode() {
  return gAccessMode;
}

void Set_Access_Mode(TAccessMode Mode) {
  gAccessMode = Mode;
}

// --- life ---

TLowLevelDrive::TLowLevelDrive(LogMsgProc ALogProc)
    : IOErrHdl(std::make_unique<TIOErrorHandler>(this)),
      VTree(std::make_unique<TVTree>()),
      LogProc(std::move(ALogProc)) {
  // If the option is set, the multiplier becomes 8. If the read throws, the exception is logged
  // and the physical sector size stays at 512.
  try {
    if (Options_Store().Read_Bool("otheroptions", "4KBSectors")) PhysicalBytesPerSector = 4096;
  } catch (const Exception& e) {
    // A mistyped option must not keep a drive from opening.
    Log("Option 4KBSectors ignored: " + e.Message());
  }
}

TLowLevelDrive::~TLowLevelDrive() {
  if (Cache && Cache->Has_Changes()) {
    Log("Drive closed with unwritten sector changes; they are dropped");
    Cache->Clear();
  }
}

// LogProc is fixed at construction; an empty callback sends the line to the program log instead.
void TLowLevelDrive::Log(const std::string& Line) const {
  if (LogProc)
    LogProc(Line);
  else
    Write_Log(Line);
}

// --- identity ---

bool TLowLevelDrive::IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const {
  // The class test comes first. A drive of another class therefore answers false even when ANo is
  // not an integer, and only a matching class can throw.
  if (!LLCl.Is_Instance(*this)) return false;
  const int64_t* number = std::get_if<int64_t>(&ANo);
  if (number == nullptr)
    throw ENotifyException("Unknown type in TLowLevelDrive.IsEqualTo (XR#1140)");
  return *number == No;
}

bool TLowLevelDrive::IsSameDrive(const TLowLevelDrive* Drv) const {
  // The check runs through Drv's Is_Called, so Drv's override decides which names it accepts (an
  // image may answer to its file name).
  return Drv != nullptr && Drv->Is_Called(Info_Drive_Letter());
}

bool TLowLevelDrive::Is_Called(const std::string& DrvLetter) const {
  return Same_Text_Ignoring_Case(Info_Drive_Letter(), DrvLetter);
}

void TLowLevelDrive::Update() {}

bool TLowLevelDrive::Is_Open() const {
  // -1 is the closed value set at construction; a subclass replaces it when it opens the device.
  return No != -1;
}

// --- size and window ---

int TLowLevelDrive::DriveKind() const {
  return -1;
}

int64_t TLowLevelDrive::Total_Sectors() const {
  // With 0 sectors a bare drive has the window 0..-1, and Size_Check rejects it.
  return 0;
}

int64_t TLowLevelDrive::Get_Sector_Multiplier() const {
  // For example, 4096 gives 8. Every other value, 512 included, gives 1, so Tlt adds "_T_" only
  // for these three sizes.
  switch (PhysicalBytesPerSector) {
    case 1024:
    case 2048:
    case 4096:
      return PhysicalBytesPerSector / kDriveSectorSize;
    default:
      return 1;
  }
}

bool TLowLevelDrive::Get_Window(int64_t& AWindowStart, int64_t& AWindowEnd) const {
  if (Windowed) {
    AWindowStart = WindowStart;
    AWindowEnd = WindowEnd;
  } else {
    AWindowStart = 0;
    // A drive with no sectors gets the end -1 here.
    AWindowEnd = Total_Sectors() - 1;
  }
  return Windowed;
}

void TLowLevelDrive::Set_Window(bool Status, int64_t AWindowStart, int64_t AWindowEnd,
                                const std::string& AInfo) {
  Windowed = Status;
  // Switching the window off keeps the old bounds and info in the fields; every reader checks
  // Windowed first, so they are ignored.
  if (!Status) return;
  WindowStart = AWindowStart;
  WindowEnd = AWindowEnd;
  WindowInfo = AInfo;
}

std::string TLowLevelDrive::Get_Window_Info() const {
  if (Windowed) return WindowInfo + Format(", sectors %.0n-%.0n", {WindowStart, WindowEnd});
  // For example, 1000 sectors without a window give "Sectors 0-999", possibly with thousands
  // separators.
  return Format("Sectors %.0n-%.0n", {0, Total_Sectors() - 1});
}

int64_t TLowLevelDrive::Get_Window_Sectors() const {
  // Bounds are inclusive: a window of 100..199 holds 100 sectors.
  return Windowed ? WindowEnd - WindowStart + 1 : Total_Sectors();
}

// --- partitions ---

TPartList* TLowLevelDrive::Get_Part_List(bool AFlattened, bool SuppressExtended) {
  // Later calls get the same list whatever flags they pass; Flattened keeps the flags of the
  // building call.
  if (PartList) return PartList.get();
  PartList = std::make_unique<TPartList>();
  Flattened = AFlattened;
  // The parser fills the list in place, and its log lines go through this drive's Log and so to
  // the drive's callback.
  TPartitionTableParser(*this, *PartList, AFlattened, SuppressExtended,
                        [this](const std::string& Line) { Log(Line); })
      .Parse();
  return PartList.get();
}

std::unique_ptr<TList64> TLowLevelDrive::Get_Part_List_BootSectors() {
  auto starts = std::make_unique<TList64>();
  // Asks for a flattened list. If an unflattened list was built earlier, that one is used as it
  // stands.
  if (const TPartList* list = Get_Part_List(true, false))
    for (int i = 0; i < list->Count(); ++i) starts->Add(list->Get_PartItem(i)->StartSector);
  return starts;
}

int TLowLevelDrive::Partition_Count() const {
  // Neither Partition_Count nor Get_Partition builds the list: before Get_Part_List has run they
  // give 0 and nullptr.
  return PartList ? PartList->Count() : 0;
}

TPartItem* TLowLevelDrive::Get_Partition(int i) const {
  if (!PartList || i < 0 || i >= PartList->Count()) return nullptr;
  return PartList->Get_PartItem(i);
}

std::string TLowLevelDrive::Info_Mapping() const {
  return "?";
}

void TLowLevelDrive::LogIt(const LogMsgProc& MsgProc) {
  // The base Info_Details_QVX gives only Info_Drive_Letter_Ex; subclasses that override it pass
  // their full detail text here.
  if (MsgProc) MsgProc(Info_Details_QVX(false));
}

bool TLowLevelDrive::Reopen() {
  return true;
}

// --- digests ---

uint32_t TLowLevelDrive::Get_CRC32(int64_t FromSec, int64_t ToSec) {
  // -1 selects the single sector FromSec. Any other ToSec below FromSec runs no pass and returns
  // the start value 0xFFFFFFFF.
  if (ToSec == -1) ToSec = FromSec;
  uint32_t crc = 0xFFFFFFFFu;
  for (int64_t sector = FromSec; sector <= ToSec; ++sector) {
    uint16_t code = 0;
    // A sector that cannot be read adds nothing. The result is the CRC of the readable sectors
    // joined end to end.
    if (const uint8_t* data = Get_Read_Ptr(sector, code)) crc = Crc32_Update(crc, data, kSector);
  }
  return crc;
}

uint32_t TLowLevelDrive::Get_CRC32_Bootsector() {
  // Empty means sector 0 has not been read yet. The read is done only for its effect on Md5Hash
  // and OriginalBootSector; its pointer and code are not used.
  if (Md5Hash.empty()) {
    uint16_t code = 0;
    Get_Read_Ptr(0, code);
  }
  // Still empty: the drive has no sector 0 to describe.
  if (Md5Hash.empty() || Md5Hash == "ERROR") return 0xFFFFFFFFu;
  // Hashes the copy kept from the read, so later changes to sector 0 through the cache do not
  // alter this CRC.
  return Crc32_Update(0xFFFFFFFFu, OriginalBootSector.data(), kSector);
}

std::string TLowLevelDrive::Get_Signature() {
  // The cast turns CRCs above 2^31 into negative numbers: 0xFFFFFFFF shows as -1.
  return Format("%s:%d:%d",
                {ClassName(), Total_Sectors(), static_cast<int32_t>(Get_CRC32_Bootsector())});
}

// --- cursor ---

double TLowLevelDrive::Get_Sector_Entropy() {
  const uint8_t* data = Get_Sector();
  return data == nullptr ? 0.0 : Entropy_Of_Buffer(data, kDriveSectorSize);
}

const uint8_t* TLowLevelDrive::Get_Sector() {
  uint16_t code = 0;
  return Get_Read_Ptr(fCurrentSector, code);
}

uint8_t TLowLevelDrive::Byte_At_Current_Sector(int32_t Offset) {
  // The offset is checked before any read, so a bad offset costs no I/O.
  if (Offset < 0 || Offset >= kDriveSectorSize) return 0;
  const uint8_t* data = Get_Sector();
  return data == nullptr ? 0 : data[Offset];
}

bool TLowLevelDrive::Sectors_In_Bounds(int64_t StartSec, int64_t Cnt) const {
  // Written as a subtraction so that StartSec + Cnt cannot overflow. With 1000 sectors, start 990
  // allows Cnt 10 but not 11.
  return StartSec >= 0 && Cnt <= Total_Sectors() - StartSec;
}

// --- sector cache ---

TCache* TLowLevelDrive::Get_Cache() {
  // Created lazily as kCacheBuffers buffers of kCacheBufferSectors sectors each.
  if (!Cache) Cache = std::make_unique<TCache>(kCacheBuffers, kCacheBufferSectors, this);
  return Cache.get();
}

void TLowLevelDrive::Reset_Cache() {
  // Written back here rather than in the destructor, so a failure reaches the caller.
  if (Cache) Cache->Flush();
  // Replacing the cache frees the old buffers, so pointers returned earlier by Get_Read_Ptr no
  // longer point into it.
  Cache = std::make_unique<TCache>(kCacheBuffers, kCacheBufferSectors, this);
}

void TLowLevelDrive::Clear_Cache() {
  // Clear runs first, so Reset_Cache's Flush finds nothing to write and the changes are discarded.
  if (Cache) Cache->Clear();
  Reset_Cache();
}

bool TLowLevelDrive::Set_Cache_Status(int64_t l, TSectorDirty Status) {
  // The range test comes before Get_Cache, so a sector outside the drive never creates the cache.
  if (l < 0 || l >= Total_Sectors()) return false;
  TCacheBuffer* buffer = Get_Cache()->Get_Cache(l);
  if (buffer == nullptr) return false;
  // The buffer is addressed by the absolute sector number l.
  buffer->Status_Of(l).Dirty = Status;
  return true;
}

// --- checks ---

bool TLowLevelDrive::Size_Check() {
  const int64_t total = Total_Sectors();
  // Only exact counts are suspicious. The warning cases return the user's answer, and only OK
  // continues.
  if (total == kSectors8GB)
    return Show_Titled_Message(
               "Suspicious drive size (XR#1154)",
               "This drive reports exactly 8 GB (" + Format_Count(total) +
                   " sectors), the limit of older BIOS versions. The drive may be larger: the "
                   "BIOS must be able to handle drives larger than 8 GB.\r\rContinue anyway?",
               TMsgDlgType::mtWarning, 0, mbOK | mbCancel) == mrOk;
  // Both 2^28 and 2^28 - 1 sectors count as the 28-bit limit.
  if (total == kSectors137GB || total == kSectors137GB - 1)
    return Show_Titled_Message(
               "Suspicious drive size (XR#1160)",
               "This drive reports exactly 137 GB (" + Format_Count(total) +
                   " sectors), the limit of 28-bit addressing. The drive may be larger: the BIOS "
                   "and the operating system must be able to handle drives larger than "
                   "137 GB.\r\rContinue anyway?",
               TMsgDlgType::mtWarning, 0, mbOK | mbCancel) == mrOk;
  // An empty drive only gets an error dialog; there is no choice to continue, so the result is
  // false.
  if (total == 0) {
    Show_Titled_Message("Drive not accessible (XR#1166)",
                        "This drive does not contain any sectors.", TMsgDlgType::mtError, 0,
                        mbCancel);
    return false;
  }
  return true;
}

}  // namespace quarvel
