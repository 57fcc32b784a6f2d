// TLowLevelDrive: the base of every drive the program shows (physical disk, logical volume,
// image file, virtual image). It presents each as a numbered run of 512-byte sectors with
// checked reads in three flavours (direct, through the sector cache, through the map's
// read-ahead window), a viewing window, descriptive texts, failure statistics and the per-drive
// I/O error policy. Subclasses supply the raw transfer (_Read, _Write) and the identity texts.
//
// The virtual operations below keep the order of the drive family's operation table; a
// subclass replaces the ones it needs. Fields are protected: the drive classes read and write
// them directly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "drive/cache.h"
#include "drive/drive_types.h"
#include "drive/io_error_handler.h"
#include "drive/vtree.h"
#include "foundation/info_markup.h"

namespace quarvel {

class TLowLevelDrive;
class TList64;
class TPartItem;
class TPartList;

// How Write treats a drive. Program-wide and read-only unless a caller that creates images (or
// a test) sets another mode explicitly: viewing never writes to what it shows.
enum TAccessMode {
  am_ReadOnly,   // Write refuses with $FE00
  am_Virtual,    // Write keeps the sectors in the drive's overlay tree; reads see them
  am_ReadWrite,  // Write goes to the device
};
TAccessMode Access_Mode();
void Set_Access_Mode(TAccessMode Mode);

// A drive class as a value: IsEqualTo and the drive list ask whether a drive is one of them.
struct TDriveClass {
  bool (*Is_Instance)(const TLowLevelDrive& Drive);
};
// The class T and its descendants.
template <class T>
inline constexpr TDriveClass Drive_Class_Of = {[]([[maybe_unused]] const TLowLevelDrive& Drive) {
  // Every drive is a TLowLevelDrive; the cast would then compare the address of a reference
  // with null, which GCC rejects as a warning in some builds (ThreadSanitizer's).
  if constexpr (std::is_base_of_v<T, TLowLevelDrive>)
    return true;
  else
    return dynamic_cast<const T*>(&Drive) != nullptr;
}};

class TLowLevelDrive {
 public:
  // Sectors a drive keeps private copies of for Read_Hashed.
  static constexpr size_t kMaxHashedSectors = 2200000;
  // Sectors per buffer and buffers of the sector cache.
  static constexpr int32_t kCacheBufferSectors = 64;
  static constexpr int kCacheBuffers = 2;

  // Created closed (No = -1); the subclass opens the device or file and sets No. The physical
  // sector size starts at 512, or 4096 when the option "4KBSectors" says so.
  explicit TLowLevelDrive(LogMsgProc ALogProc = {});
  // Changes still in the sector cache cannot be written from here (the subclass that could
  // write them is already gone): a drive that may hold changes calls Flush in its own
  // destructor. What is left is logged and dropped.
  virtual ~TLowLevelDrive();
  TLowLevelDrive(const TLowLevelDrive&) = delete;
  TLowLevelDrive& operator=(const TLowLevelDrive&) = delete;

  // --- operation table, in order ---

  // A new, independently opened object for the same drive.
  virtual std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const = 0;
  // False unless this is an LLCl (or descendant); then ANo must be an integer (ENotifyException
  // XR#1140 otherwise) and is compared with No.
  virtual bool IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const;
  // Both drives exist and Drv answers to this drive's letter (Is_Called).
  virtual bool IsSameDrive(const TLowLevelDrive* Drv) const;
  // The drive answers to DrvLetter: its Info_Drive_Letter, ignoring case; an image answers to
  // any name of its file.
  virtual bool Is_Called(const std::string& DrvLetter) const;
  virtual void Update();
  virtual bool Is_Open() const;
  // The raw transfer; Buf holds Count * 512 bytes. Callers outside the drive classes use Read.
  virtual bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) = 0;
  virtual bool _Read_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, uint8_t* Buf,
                         uint16_t& ErrCode);
  // Through the sector cache; a bad sector may ask the user (TIOErrorHandler).
  virtual bool Read_Buffered(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode);
  // The checked read all others build on: range checks, statistics and the boot-sector hash.
  virtual bool Read(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode);
  // RAID-member reading is not part of this system: false with $FFFF.
  virtual bool Read_RAID_Member(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode,
                                bool IsRAID5, int32_t NoDrives, int32_t DriveNo, int32_t BlockSize,
                                int32_t Rotation);
  // The map's read: sector LBAStart from a read-ahead window of BufSize sectors. BufPtr stays
  // valid until the next call that misses or changes BufSize. Never asks the user.
  virtual bool Read_Fast(int32_t BufSize, int64_t LBAStart, bool Backward, const uint8_t*& BufPtr,
                         uint16_t& ErrCode);
  virtual bool Is_Bitmapped() const;
  virtual bool Excluded_By_Bitmap(int64_t LBA) const;
  // One sector inside the sector cache, valid until the next cache operation on this drive.
  virtual const uint8_t* Get_Read_Ptr(int64_t LBA, uint16_t& ErrCode);
  // As Get_Read_Ptr, but a sector that carries an error is reported through nullptr and ErrCode
  // without consulting the I/O error policy: for painting and hovering, which must never ask.
  const uint8_t* Get_Read_Ptr_Quiet(int64_t LBA, uint16_t& ErrCode);
  // RAID-member reading is not part of this system: nullptr with $FFFF.
  virtual const uint8_t* Get_Read_Ptr_For_RAID_Member(int64_t LBA, uint16_t& ErrCode);
  // One sector through a private copy kept per sector.
  virtual bool Read_Hashed(int64_t LBAStart, uint8_t* Buf, uint16_t& ErrCode);
  virtual bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) = 0;
  virtual bool _Write_CHS(int64_t C, int64_t H, int64_t S, int32_t Count, const uint8_t* Buf,
                          uint16_t& ErrCode);
  // Into the sector cache, written back by Flush; refused ($FE00) in read-only mode.
  virtual bool Write_Buffered(int64_t LBAStart, int32_t Count, const uint8_t* Buf,
                              uint16_t& ErrCode);
  // Decided by the access mode.
  virtual bool Write(int64_t LBAStart, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode);
  virtual bool _Lock();
  virtual bool _Unlock();
  // Nested: only the outermost Lock and Unlock reach the device.
  virtual bool Lock();
  virtual bool Unlock();
  // Writes back the sector cache.
  virtual bool Flush();
  virtual bool Force_Size();
  virtual void Enable_Hot(const std::string& AllowedMeasures);
  // The policy the sector cache consults; nullptr when the drive has none.
  virtual TIOErrorHandler* Get_IoErrorHandler();
  virtual void Reset_IOErrorHandler();
  // Takes ownership of NewHandler (which may be nullptr) and frees the current one.
  virtual void Replace_IoErrorHandler(std::unique_ptr<TIOErrorHandler> NewHandler);
  // -1 here, 0 physical disk, 1 logical volume, 2 image file, 3 virtual image.
  virtual int DriveKind() const;
  virtual int64_t Total_Sectors() const;
  // PhysicalBytesPerSector / 512 for 1024, 2048 and 4096, else 1.
  virtual int64_t Get_Sector_Multiplier() const;
  // Windowed; the bounds of the window, or of the whole drive when there is none.
  virtual bool Get_Window(int64_t& AWindowStart, int64_t& AWindowEnd) const;
  virtual void Set_Window(bool Status, int64_t AWindowStart, int64_t AWindowEnd,
                          const std::string& AInfo);
  // Part of the key saved map data is filed under, so the text must not change.
  virtual std::string Get_Window_Info() const;
  virtual std::string Info_Sectors() const;
  virtual std::string Info_MB() const;
  virtual std::string Info_GB() const;
  // The capacity in the best binary unit: "466 GB", "1.82 TB".
  virtual std::string Info_XX() const;
  virtual std::string Info_Drive_Typ() const;
  virtual std::string Info_Drive_Letter_Virtual() const;
  virtual std::string Info_Drive_Letter_Shortened() const;
  virtual std::string Info_Drive_Letter_Ex_Shortened() const;
  virtual std::string Info_Drive_Letter_Ex() const;
  virtual std::string Info_Drive_Letter_Exx() const;
  virtual std::string Info_Drive_Letter_Without_Colon() const;
  // The device file a drive of this machine reads ("/dev/sda"); empty for other drives.
  virtual std::string Info_Device_Path() const { return {}; }
  virtual std::string Info_For_Treeview() const;
  virtual std::string Info_For_Treeview_Exx() const;
  virtual std::string Info() const;
  // Label/value pairs of the detail text; subclasses append their rows after these.
  virtual void Info_Details_QVX_Table(TDetailTable& A);
  virtual std::string Info_Details_QVX(bool Html);
  // Text of a drive error code + " (code)"; subclasses try their own table first.
  virtual std::string Info_Error_Code(uint16_t ErrCode) const;
  // The drive's partitions, read from its partition tables on the first call and kept; later
  // calls return the same list whatever they ask for. Flattened leaves out the links of
  // extended boot records; SuppressExtended then also the container entries of the master
  // table. Owned by the drive.
  virtual TPartList* Get_Part_List(bool AFlattened, bool SuppressExtended);
  virtual std::string Info_Mapping() const;
  virtual void LogIt(const LogMsgProc& MsgProc);
  virtual bool Reopen();

  // --- not in the table ---

  // Name of the most derived drive class, as in Get_Signature.
  virtual const char* ClassName() const { return "TLowLevelDrive"; }

  // Whether instances made by Duplicate_Instance may be read at the same time from several
  // threads, one instance per thread: each has its own file or device and shares nothing with
  // the others, and its reads never ask the user. Not so by default: a drive built from other
  // drives shares them, and a drive whose content depends on the order of reads (random
  // fillers) would change with the reading order.
  virtual bool Reads_In_Parallel() const { return false; }

  // Paths of every file and device this drive reads: an image and its fragments, a disk's or
  // volume's device file and the file behind a loop device. While the drive is shown no writer
  // may write to any of them (TProtectedFiles). None here: a drive in memory reads no file.
  virtual std::vector<std::string> Source_Files() const { return {}; }

  // "nil" for no drive, else its Info_Drive_Letter_Virtual.
  static std::string Info_Drive_Letter(const TLowLevelDrive* Drive);
  std::string Info_Drive_Letter() const { return Info_Drive_Letter(this); }

  // The byte at a byte address, through the sector cache; ENotifyException (XR#2771) when its
  // sector cannot be read.
  uint8_t GetByte(int64_t Index);
  bool TryGetByte(int64_t Index, uint8_t& b);
  // NumBytes bytes from a byte address; a failing sector zero-fills the rest and gives false.
  bool TryGetBytes(int64_t Index, int32_t NumBytes, uint8_t* Buf);
  // Count sectors one at a time through Get_Read_Ptr; the first unreadable one zero-fills the
  // rest and gives false with its code. A run with a sector whose error the user ignored gives
  // true with the first such code, never 0.
  bool Read_Via_Get_Read_Ptr(int64_t LBAStart, int32_t Count, uint8_t* Buf, uint16_t& ErrCode);

  int64_t Get_Window_Sectors() const;

  // The start sector of every partition of the flattened list (built if need be), in list
  // order: where the boot sectors of the drive's volumes are.
  std::unique_ptr<TList64> Get_Part_List_BootSectors();
  // Of the list built so far: its number of items (0 without a list) and item i (nullptr
  // without that item).
  int Partition_Count() const;
  TPartItem* Get_Partition(int i) const;

  // CRC-32 from $FFFFFFFF without final inversion over FromSec..ToSec (FromSec only for
  // ToSec = -1); unreadable sectors are skipped.
  uint32_t Get_CRC32(int64_t FromSec, int64_t ToSec);
  // The CRC of sector 0 as last read, or $FFFFFFFF when it could not be read.
  uint32_t Get_CRC32_Bootsector();
  // "class:sectors:boot CRC".
  std::string Get_Signature();

  // Entropy of the sector at the cursor, 0 when it cannot be read.
  double Get_Sector_Entropy();
  void First_Sector() { fCurrentSector = 0; }
  void Last_Sector() { fCurrentSector = Total_Sectors() - 1; }
  void Goto_Sector(int64_t Sec) { fCurrentSector = Sec; }
  void Next_Sector(int64_t IncBy) { fCurrentSector += IncBy; }
  int64_t Current_Sector() const { return fCurrentSector; }
  bool EndOfDrive() const { return fCurrentSector >= Total_Sectors(); }
  const uint8_t* Get_Sector();
  // Byte Offset (0..511) of the sector at the cursor; 0 when unreadable.
  uint8_t Byte_At_Current_Sector(int32_t Offset);
  bool Sectors_In_Bounds(int64_t StartSec, int64_t Cnt) const;

  // The sector cache, made on first use.
  TCache* Get_Cache();
  // Frees the cache (writing back) and makes a fresh one.
  void Reset_Cache();
  // Drops every cached sector, changes included, and makes a fresh cache.
  void Clear_Cache();
  // Sets the dirty flag of one cached sector, fetching its buffer first; false for a sector
  // outside the drive or when no buffer could be had.
  bool Set_Cache_Status(int64_t l, TSectorDirty Status);

  // "_T_" when sector counts are in 512-byte units of a larger physical sector, else "".
  std::string Tlt() const;
  std::string Read_Error_Stat(int64_t StartBadReadWriteAttempts, int64_t SectorsProbed) const;
  // Warns about capacities typical of a misreported drive; whether to go on.
  bool Size_Check();

  int32_t Get_No() const { return No; }
  int64_t Get_PhysicalBytesPerSector() const { return PhysicalBytesPerSector; }
  int64_t Get_TotalRead() const { return TotalRead; }
  int64_t Get_TotalFail() const { return TotalFail; }
  int64_t Get_BadReadWriteAttempts() const { return BadReadWriteAttempts; }
  const std::string& Get_Md5Hash() const { return Md5Hash; }
  const std::array<uint8_t, kDriveSectorSize>& Get_OriginalBootSector() const {
    return OriginalBootSector;
  }
  int32_t Get_LockLevel() const { return LockLevel; }
  // Where the read-ahead window of Read_Fast stands: its first sector (-1 while empty) and its
  // size in sectors (0 before the first call).
  int64_t Get_FastCacheStart() const { return FastCacheStart; }
  int32_t Get_FastCacheSize() const { return FastCacheSize; }
  bool Get_HotEnabled() const { return HotEnabled; }
  const TVTree& Get_VTree() const { return *VTree; }

  // Free for the owner.
  intptr_t Tag = 0;

 protected:
  // Counts a failed raw transfer and logs it; subclasses call it after each one.
  void Post_Error_Message(int32_t DrvNo, TIOOperation Op, int64_t LBA, int64_t C, int64_t H,
                          int64_t S, int32_t Count, uint16_t ErrCode);
  // A diagnostic line: to the log callback when there is one, else to the program log.
  void Log(const std::string& Line) const;
  // "<isep>" + Heading (bold when Html) + a line break + the rows of Info_Details_QVX_Table as a
  // two-column table ("Segoe UI", 10 points, no indent, 10-pixel gap), then, once the partition
  // list has been built, a line break and its details: the frame of the drive classes' detail
  // texts.
  std::string Details_Text(bool Html, const std::string& Heading);
  // LBA of a cylinder/head/sector address under Geo (sectors count from 1).
  int64_t CHS_To_LBA(int64_t C, int64_t H, int64_t S) const;

  int32_t No = -1;
  int hDrive = -1;
  std::unique_ptr<TIOErrorHandler> IOErrHdl;
  std::unique_ptr<TCache> Cache;
  std::unique_ptr<TVTree> VTree;
  RGeometry Geo;
  int64_t PhysicalBytesPerSector = kDriveSectorSize;
  bool Windowed = false;
  int64_t WindowStart = -1;
  int64_t WindowEnd = -1;
  std::string WindowInfo;
  int32_t LockLevel = 0;
  std::unique_ptr<uint8_t[]> FastCache;
  int32_t FastCacheSize = 0;
  int64_t FastCacheStart = -1;
  LogMsgProc LogProc;
  bool Flattened = false;
  std::unique_ptr<TPartList> PartList;
  int64_t fCurrentSector = 0;
  std::vector<std::string> BootSearchRanges;
  int64_t BadReadWriteAttempts = 0;
  int64_t TotalRead = 0;
  int64_t TotalFail = 0;
  std::unique_ptr<std::unordered_map<int64_t, std::unique_ptr<std::array<uint8_t, 512>>>> HashTable;
  std::array<uint8_t, kDriveSectorSize> OriginalBootSector{};
  std::string Md5Hash;
  bool HotEnabled = false;

 private:
  // One sector inside the sector cache after the range check; Errors says who decides on a
  // sector that carries an error.
  const uint8_t* Cached_Sector(int64_t LBA, uint16_t& ErrCode, TReadErrors Errors);
  // The access mode and the arguments allow writing; ErrCode says why not.
  bool Write_Allowed(int64_t LBAStart, int32_t Count, uint16_t& ErrCode) const;
  void Overlay_Virtual_Sectors(int64_t LBAStart, int32_t Count, uint8_t* Buf) const;
  bool Write_Virtual(int64_t LBAStart, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode);
  // The read-ahead window and the cache no longer match sectors just written.
  void Forget_Written(int64_t LBAStart, int32_t Count);
};

// "nil" for no drive, else its Info_Drive_Letter_Virtual.
inline std::string Info_Drive_Letter(const TLowLevelDrive* Drive) {
  return TLowLevelDrive::Info_Drive_Letter(Drive);
}

}  // namespace quarvel
