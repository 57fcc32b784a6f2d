// The drives the program knows: it owns them, creates the drives of each class's default range
// on demand (keeping only those that opened) and turns descriptors such as DISK0, HD128, C or
// a file path into drive objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_class.h"

namespace quarvel {

struct TDefaultDesc {
  const TDriveClassDesc* LLCl;
  std::vector<TTaggedValue> Range;
  bool Loaded;
};

using TBootSectorBlock = std::array<uint8_t, kDriveSectorSize>;

class TDriveList {
 public:
  TDriveList() = default;
  // With a class: its default range, loaded at once.
  TDriveList(std::vector<TTaggedValue> Range, const TDriveClassDesc* LLCl);
  TDriveList(const TDriveList&) = delete;
  TDriveList& operator=(const TDriveList&) = delete;

  void Add_Default(std::vector<TTaggedValue> Range, const TDriveClassDesc* LLCl, bool Loaded);
  // Creates the drives of the first default of exactly that class, once.
  void Load_Default(const TDriveClassDesc* LLCl);
  // Adds the drives of Range that are not in the list yet, then updates every drive.
  void Update(const std::vector<TTaggedValue>& Range, const TDriveClassDesc* LLCl);

  int Add(std::unique_ptr<TLowLevelDrive> Item);
  int Count() const { return static_cast<int>(fItems.size()); }
  TLowLevelDrive* Get(int Index) const;
  void Put(int Index, std::unique_ptr<TLowLevelDrive> Item);

  // The drive at position No, or nullptr.
  TLowLevelDrive* Get_Drive(int No) const;
  // Loads the class's default range, then the first drive of that class numbered No.
  TLowLevelDrive* Get_Drive(int64_t No, const TDriveClassDesc* LLCl);
  // The first drive that says it is No of class LLCl, without loading anything.
  TLowLevelDrive* Get_Drive(const TTaggedValue& No, const TDriveClassDesc* LLCl) const;
  // The descriptor lookup: DISKn, HDn, FDn, a volume name ("sda1") or letter (the n-th
  // volume), or an image path (wildcards allowed), opening the image when it is not in the
  // list yet. Disks and volumes are found only in a list with their class's default range.
  TLowLevelDrive* Get_Drive(const std::string& DrvLetter);
  TLowLevelDrive* Get_Drive(const char* DrvLetter) { return Get_Drive(std::string(DrvLetter)); }

  // The first drive that answers to DrvLetter (Is_Called): a disk or volume by its letter,
  // ignoring case, an image by any name of its file.
  TLowLevelDrive* DriveLetter_To_LLDrive(const std::string& DrvLetter) const;

  // Slot n holds sector 0 of volume n (1..26) when the list has it, after the list's volume
  // range is loaded; slot 0 is unused.
  std::array<std::unique_ptr<TBootSectorBlock>, 27> Get_Logical_BootSectors();

  // Links the volumes of the list with the partitions of its disks that hold them: equal boot
  // sectors, confirmed by where the system places the volume when several partitions look
  // alike, and a partition at least as long as the volume.
  void Make_Mapping();

  const std::vector<TDefaultDesc>& Defaults() const { return fDefaults; }

  LogMsgProc LogProc;
  // Set by Make_Mapping.
  bool Mapped = false;

 private:
  // The drive for Value, or nullptr when it did not open or the user chose to skip it.
  std::unique_ptr<TLowLevelDrive> Make_Drive(const TTaggedValue& Value,
                                             const TDriveClassDesc* LLCl);

  std::vector<TDefaultDesc> fDefaults;
  std::vector<std::unique_ptr<TLowLevelDrive>> fItems;
};

// The program-wide list shared by virtual images and the boot-sector matching: two floppy
// units (none on this platform) and 16 disks, and the volumes, none loaded until asked for.
TDriveList& Shared_Drive_List();
// The shared list's default ranges, none loaded, added to List.
void Add_Shared_Defaults(TDriveList& List);

// The default ranges: drive numbers 128 to 143 of the physical disks (the main window's list
// loads them at once), and volume numbers 1 to 26.
std::vector<TTaggedValue> Physical_Disk_Range();
std::vector<TTaggedValue> Volume_Range();

// Which class a descriptor names ("DISK0" a physical disk, "x.img" an image, ...), after a
// trailing ":" is dropped.
TDriveClassId Descriptor_Class(const std::string& Descriptor);

}  // namespace quarvel
