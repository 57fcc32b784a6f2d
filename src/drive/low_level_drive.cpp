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

TAccessMode gAccessMode = am_ReadOnly;

constexpr size_t kSector = kDriveSectorSize;

// Sector counts of drives whose size a BIOS (or an operating system) typically misreports.
constexpr int64_t kSectors8GB = 16450560;
constexpr int64_t kSectors137GB = 268435456;

// The short number form of info texts: four significant digits at most, with thousands
// separators ("1.82", "46.6", "466", "1,024").
std::string Short_Number(double x) {
  int digits = 1;
  for (double v = std::fabs(x); v >= 10.0; v /= 10.0) ++digits;
  const int decimals = 3 - digits;
  return decimals <= 0 ? Format("%.0n", {x}) : Format("%.*n", {decimals, x});
}

bool Is_Power_Of_Ten(int64_t n) {
  if (n <= 0) return false;
  while (n % 10 == 0) n /= 10;
  return n == 1;
}

bool Same_Text_Ignoring_Case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string Percent_Of(int64_t count, int64_t total) {
  const double percent =
      total == 0 ? 0.0
                 : std::nearbyint(static_cast<double>(count) / static_cast<double>(total) * 100.0);
  return Int_To_Str(count) + " (" + Format("%.0f", {percent}) + "%)";
}

}  // namespace

const char* IO_Operation_Name(TIOOperation Op) {
  switch (Op) {
    case ioop_ReadLba:
      return "ReadLba";
    case ioop_ReadCHS:
      return "ReadCHS";
    case ioop_WriteLBA:
      return "WriteLBA";
    case ioop_WriteCHS:
      return "WriteCHS";
    case ioop_ReadLogicalLBA:
      return "ReadLogicalLBA";
    case ioop_ReadLogicalCHS:
      return "ReadLogicalCHS";
    case ioop_WriteLogicalLBA:
      return "WriteLogicalLBA";
    case ioop_WriteLogicalCHS:
      return "WriteLogicalCHS";
  }
  return "?";
}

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

void TLowLevelDrive::Log(const std::string& Line) const {
  if (LogProc)
    LogProc(Line);
  else
    Write_Log(Line);
}

// --- identity ---

bool TLowLevelDrive::IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const {
  if (!LLCl.Is_Instance(*this)) return false;
  const int64_t* number = std::get_if<int64_t>(&ANo);
  if (number == nullptr)
    throw ENotifyException("Unknown type in TLowLevelDrive.IsEqualTo (XR#1140)");
  return *number == No;
}

bool TLowLevelDrive::IsSameDrive(const TLowLevelDrive* Drv) const {
  return Drv != nullptr && Drv->Is_Called(Info_Drive_Letter());
}

bool TLowLevelDrive::Is_Called(const std::string& DrvLetter) const {
  return Same_Text_Ignoring_Case(Info_Drive_Letter(), DrvLetter);
}

void TLowLevelDrive::Update() {}

bool TLowLevelDrive::Is_Open() const {
  return No != -1;
}

// --- reading ---

int64_t TLowLevelDrive::CHS_To_LBA(int64_t C, int64_t H, int64_t S) const {
  return (C * Geo.H + H) * Geo.S + S - 1;
}

bool TLowLevelDrive::_Read_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, uint8_t* Buf,
                               uint16_t& ErrCode) {
  if (Count == 0) {
    ErrCode = 0;
    return true;
  }
  return _Read(CHS_To_LBA(C, H, S), Count, Buf, ErrCode);
}

bool TLowLevelDrive::Read_Buffered(int64_t LBAStart, int32_t Count, uint8_t* Buf,
                                   uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#1218)");
  }
  ErrCode = 0;
  if (Count == 0) return true;
  if (!Sectors_In_Bounds(LBAStart, Count)) {
    std::memset(Buf, 0, static_cast<size_t>(Count) * kSector);
    ErrCode = kErrOutOfRange;
    return false;
  }
  return Get_Cache()->Read(LBAStart, Count, Buf, ErrCode);
}

bool TLowLevelDrive::Read(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  if (Count < 0) {
    ErrCode = kErrGeneric;
    throw ENotifyException(
        Format("Trying to read invalid number of sectors (%d) on drive %d", {Count, No}) +
        " (XR#1248)");
  }
  ErrCode = 0;
  if (Count == 0) return true;
  if (!Sectors_In_Bounds(LBAStart, Count)) {
    ErrCode = kErrOutOfRange;
    return false;
  }
  TotalRead += Count;
  const bool ok = _Read(LBAStart, Count, Buf, ErrCode);
  if (!ok)
    TotalFail += Count;
  else if (!VTree->Is_Empty())
    Overlay_Virtual_Sectors(LBAStart, Count, Buf);
  if (LBAStart == 0) {
    if (ok) {
      std::memcpy(OriginalBootSector.data(), Buf, kSector);
      Md5Hash = Md5_Hex(OriginalBootSector.data(), kSector);
    } else {
      Md5Hash = "ERROR";
    }
  }
  return ok;
}

void TLowLevelDrive::Overlay_Virtual_Sectors(int64_t LBAStart, int32_t Count, uint8_t* Buf) const {
  VTree->For_Range(LBAStart, LBAStart + Count - 1, [&](const TVTreeData& node) {
    std::memcpy(Buf + static_cast<size_t>(node.Sector - LBAStart) * kSector, node.Buffer.data(),
                kSector);
  });
}

bool TLowLevelDrive::Read_RAID_Member(int64_t, int32_t, uint8_t*, uint16_t& ErrCode, bool, int32_t,
                                      int32_t, int32_t, int32_t) {
  ErrCode = kErrGeneric;
  return false;
}

bool TLowLevelDrive::Read_Fast(int32_t BufSize, int64_t LBAStart, bool Backward,
                               const uint8_t*& BufPtr, uint16_t& ErrCode) {
  BufPtr = nullptr;
  const int64_t total = Total_Sectors();
  if (LBAStart < 0 || LBAStart >= total) {
    ErrCode = kErrOutOfRange;
    return false;
  }
  if (BufSize < 1)
    Assertion_Failure(Format("Read_Fast: invalid window size %d", {BufSize}), "low_level_drive",
                      __LINE__);
  if (BufSize != FastCacheSize) {
    FastCache.reset(new uint8_t[static_cast<size_t>(BufSize) * kSector]);
    FastCacheSize = BufSize;
    FastCacheStart = -1;
  }
  if (FastCacheStart < 0 || LBAStart < FastCacheStart ||
      LBAStart - FastCacheStart >= FastCacheSize) {
    const int64_t start = Backward ? std::max<int64_t>(0, LBAStart - BufSize + 1) : LBAStart;
    const auto count = static_cast<int32_t>(std::min<int64_t>(BufSize, total - start));
    const bool ok = Read(start, count, FastCache.get(), ErrCode);
    FastCacheStart = start;
    if (!ok) {
      // The failed area is served as zeros until the window moves, so a bad region costs one
      // transfer instead of one per sector.
      std::memset(FastCache.get(), 0, static_cast<size_t>(FastCacheSize) * kSector);
      BufPtr = FastCache.get() + static_cast<size_t>(LBAStart - start) * kSector;
      return false;
    }
  }
  BufPtr = FastCache.get() + static_cast<size_t>(LBAStart - FastCacheStart) * kSector;
  ErrCode = 0;
  return true;
}

bool TLowLevelDrive::Is_Bitmapped() const {
  return false;
}

bool TLowLevelDrive::Excluded_By_Bitmap(int64_t) const {
  return false;
}

const uint8_t* TLowLevelDrive::Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode) {
  if (LBA < 0 || LBA >= Total_Sectors()) {
    ErrCode = kErrOutOfRange;
    return nullptr;
  }
  return Get_Cache()->Get_Read_Ptr(LBA, ErrCode);
}

const uint8_t* TLowLevelDrive::Get_Read_Ptr_For_RAID_Member(int64_t, uint16_t& ErrCode) {
  ErrCode = kErrGeneric;
  return nullptr;
}

bool TLowLevelDrive::Read_Hashed(int64_t LBAStart, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = kErrUninitializedCache;
  if (!HashTable) HashTable = std::make_unique<decltype(HashTable)::element_type>();
  const auto it = HashTable->find(LBAStart);
  if (it != HashTable->end()) {
    std::memcpy(Buf, it->second->data(), kSector);
    ErrCode = 0;
    return true;
  }
  const uint8_t* sector = Get_Read_Ptr(LBAStart, ErrCode);
  if (sector == nullptr) return false;
  std::memcpy(Buf, sector, kSector);
  if (HashTable->size() < kMaxHashedSectors) {
    auto copy = std::make_unique<std::array<uint8_t, kDriveSectorSize>>();
    std::memcpy(copy->data(), sector, kSector);
    HashTable->emplace(LBAStart, std::move(copy));
  }
  ErrCode = 0;
  return true;
}

bool TLowLevelDrive::Read_Via_Get_Read_Ptr(int64_t LBAStart, int32_t Count, uint8_t* Buf,
                                           uint16_t& ErrCode) {
  ErrCode = 0;
  for (int32_t i = 0; i < Count; ++i) {
    const uint8_t* sector = Get_Read_Ptr(LBAStart + i, ErrCode);
    uint8_t* place = Buf + static_cast<size_t>(i) * kSector;
    if (sector == nullptr) {
      std::memset(place, 0, static_cast<size_t>(Count - i) * kSector);
      return false;
    }
    std::memcpy(place, sector, kSector);
  }
  return true;
}

// --- writing ---

bool TLowLevelDrive::_Write_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, const uint8_t* Buf,
                                uint16_t& ErrCode) {
  return _Write(CHS_To_LBA(C, H, S), Count, Buf, ErrCode);
}

bool TLowLevelDrive::Write_Allowed(int64_t LBAStart, int32_t Count, uint16_t& ErrCode) const {
  ErrCode = Access_Mode() == am_ReadOnly          ? kErrReadOnly
            : Count < 0                           ? kErrGeneric
            : !Sectors_In_Bounds(LBAStart, Count) ? kErrOutOfRange
                                                  : 0;
  return ErrCode == 0;
}

bool TLowLevelDrive::Write_Buffered(int64_t LBAStart, int32_t Count, const uint8_t* Buf,
                                    uint16_t& ErrCode) {
  ErrCode = 0;
  if (Count == 0) return true;
  // Changes the cache could never write back are refused up front.
  if (!Write_Allowed(LBAStart, Count, ErrCode)) return false;
  return Get_Cache()->Write(LBAStart, Count, Buf, ErrCode);
}

bool TLowLevelDrive::Write(int64_t LBAStart, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  if (Count == 0) return true;
  if (!Write_Allowed(LBAStart, Count, ErrCode)) return false;
  const bool ok = Access_Mode() == am_Virtual ? Write_Virtual(LBAStart, Count, Buf, ErrCode)
                                              : _Write(LBAStart, Count, Buf, ErrCode);
  if (ok) Forget_Written(LBAStart, Count);
  return ok;
}

bool TLowLevelDrive::Write_Virtual(int64_t LBAStart, int32_t Count, const uint8_t* Buf,
                                   uint16_t& ErrCode) {
  // All or nothing: a write the overlay cannot take whole leaves it unchanged.
  int64_t new_nodes = 0;
  for (int32_t i = 0; i < Count; ++i)
    if (VTree->Find_Sector(LBAStart + i) == nullptr) ++new_nodes;
  if (VTree->Count() + new_nodes > TVTree::kMaxNodes) {
    ErrCode = kErrTree;
    return false;
  }
  for (int32_t i = 0; i < Count; ++i)
    std::memcpy(VTree->Add(LBAStart + i)->Buffer.data(), Buf + static_cast<size_t>(i) * kSector,
                kSector);
  return true;
}

void TLowLevelDrive::Forget_Written(int64_t LBAStart, int32_t Count) {
  if (FastCacheStart >= 0 && LBAStart < FastCacheStart + FastCacheSize &&
      FastCacheStart < LBAStart + Count)
    FastCacheStart = -1;
  if (Cache) Cache->Invalidate(LBAStart, Count);
  if (HashTable)
    for (int32_t i = 0; i < Count; ++i) HashTable->erase(LBAStart + i);
}

bool TLowLevelDrive::_Lock() {
  return true;
}

bool TLowLevelDrive::_Unlock() {
  return true;
}

bool TLowLevelDrive::Lock() {
  if (LockLevel < 0)
    throw ENotifyException(Format("LOCK: Invalid lock level: %d", {LockLevel}) + " (XR#1536)");
  bool ok = true;
  if (LockLevel == 0) {
    try {
      ok = _Lock();
    } catch (const std::exception& e) {
      Log(std::string("Lock error: ") + e.what());
      ok = false;
    }
  }
  if (ok) ++LockLevel;
  return ok;
}

bool TLowLevelDrive::Unlock() {
  if (LockLevel <= 0)
    throw ENotifyException(Format("UNLOCK: Invalid lock level: %d", {LockLevel}) + " (XR#1554)");
  bool ok = true;
  if (LockLevel == 1) {
    try {
      ok = _Unlock();
    } catch (const std::exception& e) {
      Log(std::string("Unlock error: ") + e.what());
      ok = false;
    }
  }
  if (ok) --LockLevel;
  return ok;
}

bool TLowLevelDrive::Flush() {
  return Cache ? Cache->Flush() : true;
}

bool TLowLevelDrive::Force_Size() {
  return true;
}

void TLowLevelDrive::Enable_Hot(const std::string&) {
  HotEnabled = true;
}

// --- error policy ---

TIOErrorHandler* TLowLevelDrive::Get_IoErrorHandler() {
  return IOErrHdl.get();
}

void TLowLevelDrive::Reset_IOErrorHandler() {
  if (IOErrHdl) IOErrHdl->Clear_Exception_List();
}

void TLowLevelDrive::Replace_IoErrorHandler(std::unique_ptr<TIOErrorHandler> NewHandler) {
  IOErrHdl = std::move(NewHandler);
}

// --- size and window ---

int TLowLevelDrive::DriveKind() const {
  return -1;
}

int64_t TLowLevelDrive::Total_Sectors() const {
  return 0;
}

int64_t TLowLevelDrive::Get_Sector_Multiplier() const {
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
    AWindowEnd = Total_Sectors() - 1;
  }
  return Windowed;
}

void TLowLevelDrive::Set_Window(bool Status, int64_t AWindowStart, int64_t AWindowEnd,
                                const std::string& AInfo) {
  Windowed = Status;
  if (!Status) return;
  WindowStart = AWindowStart;
  WindowEnd = AWindowEnd;
  WindowInfo = AInfo;
}

std::string TLowLevelDrive::Get_Window_Info() const {
  if (Windowed) return WindowInfo + Format(", sectors %.0n-%.0n", {WindowStart, WindowEnd});
  return Format("Sectors %.0n-%.0n", {0, Total_Sectors() - 1});
}

int64_t TLowLevelDrive::Get_Window_Sectors() const {
  return Windowed ? WindowEnd - WindowStart + 1 : Total_Sectors();
}

// --- info texts ---

std::string TLowLevelDrive::Info_Sectors() const {
  return Format_Count(Total_Sectors());
}

std::string TLowLevelDrive::Info_MB() const {
  return Short_Number(static_cast<double>(Total_Sectors() / 2) / 1024.0) + " MB";
}

std::string TLowLevelDrive::Info_GB() const {
  return Short_Number(static_cast<double>(Total_Sectors() / 2) / 1024.0 / 1024.0) + " GB";
}

std::string TLowLevelDrive::Info_XX() const {
  return Format_Size(4, static_cast<double>(Total_Sectors()) * kDriveSectorSize);
}

std::string TLowLevelDrive::Info_Drive_Typ() const {
  return "LOWLEVEL";
}

std::string TLowLevelDrive::Info_Drive_Letter_Virtual() const {
  return "LOWLEV:";
}

std::string TLowLevelDrive::Info_Drive_Letter_Shortened() const {
  if (DriveKind() <= 1) return Info_Drive_Letter();
  const std::string path = Info_Drive_Letter_Without_Colon();
  return path.substr(path.rfind('/') + 1);
}

std::string TLowLevelDrive::Info_Drive_Letter_Ex_Shortened() const {
  return DriveKind() > 1 ? Info_Drive_Letter_Shortened() : Info_Drive_Letter_Ex();
}

std::string TLowLevelDrive::Info_Drive_Letter_Ex() const {
  return Info_Drive_Letter();
}

std::string TLowLevelDrive::Info_Drive_Letter_Exx() const {
  return Info_Drive_Letter();
}

std::string TLowLevelDrive::Info_Drive_Letter_Without_Colon() const {
  std::string letter = Info_Drive_Letter();
  if (letter.ends_with(':')) letter.pop_back();
  return letter;
}

std::string TLowLevelDrive::Info_Drive_Letter(const TLowLevelDrive* Drive) {
  return Drive == nullptr ? "nil" : Drive->Info_Drive_Letter_Virtual();
}

std::string TLowLevelDrive::Info_For_Treeview() const {
  return "N/A";
}

std::string TLowLevelDrive::Info_For_Treeview_Exx() const {
  return Info_For_Treeview();
}

std::string TLowLevelDrive::Info() const {
  return "N/A";
}

void TLowLevelDrive::Info_Details_QVX_Table(TDetailTable& A) {
  A.clear();
  const int64_t total = Total_Sectors();
  Add_Table_Row(A, {"Type:", Info_Drive_Typ()});
  Add_Table_Row(A, {"Sectors:", Format_Count(total) + Tlt()});
  // Before "Hash:": finding the boot-sector CRC may read sector 0 and so set the hash.
  Add_Table_Row(A, {"CRC32 boot:", Int_To_Str(static_cast<int32_t>(Get_CRC32_Bootsector()))});
  Add_Table_Row(A, {"Hash:", Md5Hash});
  Add_Table_Row(A, {"Bytes per sector:", "<a href=\"physicalbytespersector\">" +
                                             Int_To_Str(PhysicalBytesPerSector) + "</a>"});
  Add_Table_Row(A, {"Read/write errors:", Int_To_Str(BadReadWriteAttempts)});
  Add_Table_Row(A, {"Tot secs read:", Percent_Of(TotalRead, total)});
  Add_Table_Row(A, {"Tot secs fail:", Percent_Of(TotalFail, total)});
}

std::string TLowLevelDrive::Info_Details_QVX(bool) {
  return Info_Drive_Letter_Ex();
}

std::string TLowLevelDrive::Details_Text(bool Html, const std::string& Heading) {
  TDetailTable rows;
  Info_Details_QVX_Table(rows);
  const std::string bold_on = Html ? "<b>" : "";
  const std::string bold_off = Html ? "</b>" : "";
  std::string text = "<isep>" + bold_on + Heading + bold_off + (Html ? "<br>" : "\r\n") +
                     Layout_Table(Html, "Segoe UI", 10, rows, 0, 2, 10);
  if (PartList) text += (Html ? "<br>" : "\r\n") + PartList->Info_Details_QVX(Html, Tlt());
  return text;
}

std::string TLowLevelDrive::Info_Error_Code(uint16_t ErrCode) const {
  if (Is_System_Error_Code(ErrCode)) return System_Error_Text(Errno_Of(ErrCode));
  const char* text = "Unknown error";
  switch (ErrCode) {
    case kErrOk:
      text = "Ok";
      break;
    case kErrReadOnly:
      text = "Read only";
      break;
    case kErrLock:
      text = "Lock error";
      break;
    case kErrUnlock:
      text = "Unlock error";
      break;
    case kErrTree:
      text = "Tree error";
      break;
    case kErrWriteProtected:
      text = "Write protected";
      break;
    case kErrUninitializedCache:
      text = "Uninitialized cache";
      break;
    case kErrGetCache:
      text = "Unexspected Get_Cache failure";
      break;
    case kErrNotOwned:
      text = "Sector not owned by cache buffer";
      break;
    case kErrUserBreak:
      text = "User break after error";
      break;
    case kErrOutOfRange:
      text = "Sector out of range";
      break;
    default:
      break;
  }
  return std::string(text) + " (" + Int_To_Str(ErrCode) + ")";
}

TPartList* TLowLevelDrive::Get_Part_List(bool AFlattened, bool SuppressExtended) {
  if (PartList) return PartList.get();
  PartList = std::make_unique<TPartList>();
  Flattened = AFlattened;
  TPartitionTableParser(*this, *PartList, AFlattened, SuppressExtended,
                        [this](const std::string& Line) { Log(Line); })
      .Parse();
  return PartList.get();
}

std::unique_ptr<TList64> TLowLevelDrive::Get_Part_List_BootSectors() {
  auto starts = std::make_unique<TList64>();
  if (const TPartList* list = Get_Part_List(true, false))
    for (int i = 0; i < list->Count(); ++i) starts->Add(list->Get_PartItem(i)->StartSector);
  return starts;
}

int TLowLevelDrive::Partition_Count() const {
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
  if (MsgProc) MsgProc(Info_Details_QVX(false));
}

bool TLowLevelDrive::Reopen() {
  return true;
}

// --- byte access ---

namespace {

// Sector and offset of a byte address; a negative address lies in sector -1, which no drive
// has.
void Split_Address(int64_t Index, int64_t& Sector, size_t& Offset) {
  Sector = Index < 0 ? -1 : Index / kDriveSectorSize;
  Offset = Index < 0 ? 0 : static_cast<size_t>(Index % kDriveSectorSize);
}

}  // namespace

uint8_t TLowLevelDrive::GetByte(int64_t Index) {
  int64_t sector = 0;
  size_t offset = 0;
  Split_Address(Index, sector, offset);
  uint16_t code = 0;
  const uint8_t* data = Get_Read_Ptr(sector, code);
  if (data == nullptr)
    throw ENotifyException(Format("Error %s reading sector %d on %s",
                                  {Error_Number_Text(code), sector, Info_Drive_Letter_Ex()}) +
                           " (XR#2771)");
  return data[offset];
}

bool TLowLevelDrive::TryGetByte(int64_t Index, uint8_t& b) {
  int64_t sector = 0;
  size_t offset = 0;
  Split_Address(Index, sector, offset);
  uint16_t code = 0;
  const uint8_t* data = Get_Read_Ptr(sector, code);
  b = data == nullptr ? 0 : data[offset];
  return data != nullptr;
}

bool TLowLevelDrive::TryGetBytes(int64_t Index, int32_t NumBytes, uint8_t* Buf) {
  int32_t done = 0;
  while (done < NumBytes) {
    int64_t sector = 0;
    size_t offset = 0;
    Split_Address(Index + done, sector, offset);
    uint16_t code = 0;
    const uint8_t* data = Get_Read_Ptr(sector, code);
    if (data == nullptr) {
      std::memset(Buf + done, 0, static_cast<size_t>(NumBytes - done));
      return false;
    }
    const auto n = std::min<int32_t>(static_cast<int32_t>(kSector - offset), NumBytes - done);
    std::memcpy(Buf + done, data + offset, static_cast<size_t>(n));
    done += n;
  }
  return true;
}

// --- digests ---

uint32_t TLowLevelDrive::Get_CRC32(int64_t FromSec, int64_t ToSec) {
  if (ToSec == -1) ToSec = FromSec;
  uint32_t crc = 0xFFFFFFFFu;
  for (int64_t sector = FromSec; sector <= ToSec; ++sector) {
    uint16_t code = 0;
    if (const uint8_t* data = Get_Read_Ptr(sector, code)) crc = Crc32_Update(crc, data, kSector);
  }
  return crc;
}

uint32_t TLowLevelDrive::Get_CRC32_Bootsector() {
  if (Md5Hash.empty()) {
    uint16_t code = 0;
    Get_Read_Ptr(0, code);
  }
  // Still empty: the drive has no sector 0 to describe.
  if (Md5Hash.empty() || Md5Hash == "ERROR") return 0xFFFFFFFFu;
  return Crc32_Update(0xFFFFFFFFu, OriginalBootSector.data(), kSector);
}

std::string TLowLevelDrive::Get_Signature() {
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
  if (Offset < 0 || Offset >= kDriveSectorSize) return 0;
  const uint8_t* data = Get_Sector();
  return data == nullptr ? 0 : data[Offset];
}

bool TLowLevelDrive::Sectors_In_Bounds(int64_t StartSec, int64_t Cnt) const {
  return StartSec >= 0 && Cnt <= Total_Sectors() - StartSec;
}

// --- sector cache ---

TCache* TLowLevelDrive::Get_Cache() {
  if (!Cache) Cache = std::make_unique<TCache>(kCacheBuffers, kCacheBufferSectors, this);
  return Cache.get();
}

void TLowLevelDrive::Reset_Cache() {
  // Written back here rather than in the destructor, so a failure reaches the caller.
  if (Cache) Cache->Flush();
  Cache = std::make_unique<TCache>(kCacheBuffers, kCacheBufferSectors, this);
}

void TLowLevelDrive::Clear_Cache() {
  if (Cache) Cache->Clear();
  Reset_Cache();
}

bool TLowLevelDrive::Set_Cache_Status(int64_t l, TSectorDirty Status) {
  if (l < 0 || l >= Total_Sectors()) return false;
  TCacheBuffer* buffer = Get_Cache()->Get_Cache(l);
  if (buffer == nullptr) return false;
  buffer->Status_Of(l).Dirty = Status;
  return true;
}

// --- statistics and checks ---

std::string TLowLevelDrive::Tlt() const {
  return Get_Sector_Multiplier() != 1 ? "_T_" : "";
}

void TLowLevelDrive::Post_Error_Message(int32_t, TIOOperation Op, int64_t LBA, int64_t, int64_t,
                                        int64_t, int32_t Count, uint16_t ErrCode) {
  ++BadReadWriteAttempts;
  Log(Format(
      "Error %s in %s during %s: LBA=%d, Cnt=%d",
      {Error_Number_Text(ErrCode), Info_Drive_Letter_Ex(), IO_Operation_Name(Op), LBA, Count}));
  if (Is_Power_Of_Ten(BadReadWriteAttempts))
    Log("!divert!Bad sectors >= " + Int_To_Str(BadReadWriteAttempts));
}

std::string TLowLevelDrive::Read_Error_Stat(int64_t StartBadReadWriteAttempts,
                                            int64_t SectorsProbed) const {
  const int64_t errors = BadReadWriteAttempts - StartBadReadWriteAttempts;
  const double percent =
      SectorsProbed > 0 ? static_cast<double>(errors) * 100.0 / static_cast<double>(SectorsProbed)
                        : 0.0;
  return "Read errors: " + Int_To_Str(errors) + Format(" (%f%% of read data is bad)", {percent});
}

bool TLowLevelDrive::Size_Check() {
  const int64_t total = Total_Sectors();
  if (total == kSectors8GB)
    return Show_Titled_Message(
               "Suspicious drive size (XR#1154)",
               "This drive reports exactly 8 GB (" + Format_Count(total) +
                   " sectors), the limit of older BIOS versions. The drive may be larger: the "
                   "BIOS must be able to handle drives larger than 8 GB.\r\rContinue anyway?",
               TMsgDlgType::mtWarning, 0, mbOK | mbCancel) == mrOk;
  if (total == kSectors137GB || total == kSectors137GB - 1)
    return Show_Titled_Message(
               "Suspicious drive size (XR#1160)",
               "This drive reports exactly 137 GB (" + Format_Count(total) +
                   " sectors), the limit of 28-bit addressing. The drive may be larger: the BIOS "
                   "and the operating system must be able to handle drives larger than "
                   "137 GB.\r\rContinue anyway?",
               TMsgDlgType::mtWarning, 0, mbOK | mbCancel) == mrOk;
  if (total == 0) {
    Show_Titled_Message("Drive not accessible (XR#1166)",
                        "This drive does not contain any sectors.", TMsgDlgType::mtError, 0,
                        mbCancel);
    return false;
  }
  return true;
}

}  // namespace quarvel
