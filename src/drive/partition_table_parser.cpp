/*
 * Walks a drive's partition tables recursively, adding an item to the partition list for each
 * entry it lists. Parse starts at the master table; Parse_Table validates a table and hands each
 * used entry to Parse_Entry, which lists it and then recurses into Parse_Table for an extended
 * container or into Parse_GPT for a protective entry at the master level. A failed entry is put to
 * the user through Ask, and fCancelled and fIgnoreTooLong carry those answers across every level
 * of the recursion while fTablesRead bounds the total work.
 */
#include "drive/partition_table_parser.h"

#include <cstring>
#include <string_view>

#include "drive/gpt_names.h"
#include "drive/low_level_drive.h"
#include "drive/part_list.h"
#include "drive/partition_types.h"
#include "foundation/error_codes.h"
#include "foundation/error_handler.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/little_endian.h"
#include "foundation/messages.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

constexpr size_t kFirstEntryOffset = 446;
constexpr size_t kEntrySize = 16;
constexpr size_t kGptEntrySize = 128;
constexpr size_t kGptEntriesPerSector = kDriveSectorSize / kGptEntrySize;
constexpr std::string_view kGptSignature = "EFI PART";

// A table is valid only with 0x55, 0xAA in its last two bytes and a status byte of 0x00 or 0x80 in
// each of the four 16-byte entries from offset 446.
bool Is_Valid_Table(const uint8_t* Sector) {
  if (Sector[510] != 0x55 || Sector[511] != 0xAA) return false;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t status = Sector[kFirstEntryOffset + i * kEntrySize];
    if (status != 0x00 && status != 0x80) return false;
  }
  return true;
}

// A chain cut at its depth limit, or a parse that ran out of tables.
class EChainTooLong : public ENotifyException {
 public:
  using ENotifyException::ENotifyException;
};

// Each level appends one digit from 1 to 4 to a path, so the digit count is the nesting depth:
// path 3 gives 1, path 32 gives 2, path 321 gives 3.
int Decimal_Digits(int64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

TPartitionTableParser::TPartitionTableParser(TLowLevelDrive& Drive, TPartList& List, bool Flattened,
                                             bool SuppressExtended, LogMsgProc Log)
    : fDrive(Drive),
      fList(List),
      fFlattened(Flattened),
      fSuppressExtended(SuppressExtended),
      fLog(std::move(Log)),
      fMultiplier(Drive.Get_Sector_Multiplier()) {}

std::string TPartitionTableParser::Drive_Name() const {
  return fDrive.Info_Drive_Letter_Ex();
}

bool TPartitionTableParser::Read_Sector(int64_t Sector, TSector& Buf, uint16_t& ErrCode) {
  return fDrive.Read(Sector, 1, Buf.data(), ErrCode);
}

void TPartitionTableParser::Parse() {
  try {
    Parse_Table(0, 0);
  } catch (const ENotifyException& e) {
    if (fLog) fLog("Error reading partition tables: " + e.Message());
  } catch (const std::exception& e) {
    // After a cancel the user has already answered, so the fault goes on without another dialog.
    if (fCancelled) throw;
    const int answer =
        Handle_Error(e, "Fault while parsing the partition table (XR#2989)", mbIgnore | mbCancel);
    if (answer != mrIgnore && answer != mrAll) throw;
  }
}

void TPartitionTableParser::Parse_Table(int64_t TableSector, int64_t Path, const uint8_t* Known) {
  // Both limits are checked before the count is raised, so the table that would be number
  // kMaxTables + 1 is never read.
  const bool out_of_tables = fTablesRead >= kMaxTables;
  if (Path >= kMaxPath || out_of_tables) {
    // Chains deeper than 18 records get here, in practice links that lead in circles. Running
    // out of tables ends the whole parse: a web of such links would otherwise ask about every
    // one of its dead ends.
    if (out_of_tables) fCancelled = true;
    throw EChainTooLong(
        Format("Extended partition chain is too long (%d) on drive %s", {Path, Drive_Name()}) +
        " (XR#2976)");
  }
  ++fTablesRead;
  TSector buffer;
  const uint8_t* table = Known;
  if (table == nullptr) {
    uint16_t code = 0;
    if (!Read_Sector(TableSector * fMultiplier, buffer, code))
      throw ENotifyException(Format("Error %s reading partition table (sector %d) of drive %s",
                                    {Error_Number_Text(code), TableSector, Drive_Name()}) +
                             " (XR#2972)");
    table = buffer.data();
  }
  if (!Is_Valid_Table(table))
    throw ENotifyException(Format("Missing signature in partition table (sector %d) of drive %s",
                                  {TableSector, Drive_Name()}) +
                           " (XR#2967)");
  // Entries are numbered 1 to 4; an entry's status byte is at offset 0, its type at 4, and its
  // little-endian start and sector count at 8 and 12.
  for (int i = 1; i <= 4; ++i) {
    const uint8_t* raw = table + kFirstEntryOffset + static_cast<size_t>(i - 1) * kEntrySize;
    const TMbrEntry entry{raw[0], raw[4], Le32(raw + 8), Le32(raw + 12)};
    if (entry.Type == 0) continue;
    for (;;) {
      // What a failed attempt added goes again before a retry, so no entry is listed twice.
      const int count_before = fList.Count();
      TChoice choice = TChoice::Ignore;
      try {
        Parse_Entry(entry, i, TableSector, Path);
        break;
      } catch (const std::exception& e) {
        if (fCancelled) throw;
        choice = Ask(e);
        if (choice == TChoice::Cancel) {
          fCancelled = true;
          throw;
        }
      }
      // Ignore keeps whatever the failed attempt had already added; only Retry truncates the list
      // back before running the entry again.
      if (choice == TChoice::Ignore) break;
      fList.Truncate(count_before);
    }
  }
}

TPartitionTableParser::TChoice TPartitionTableParser::Ask(const std::exception& E) {
  if (const auto* own = dynamic_cast<const ENotifyException*>(&E)) {
    const bool too_long = dynamic_cast<const EChainTooLong*>(&E) != nullptr;
    // A loop meets its depth limit once per way round; one answer covers them all.
    if (too_long && fIgnoreTooLong) {
      if (fLog) fLog("Ignored: " + own->Message());
      return TChoice::Ignore;
    }
    const int answer =
        Show_Message(own->Message(), TMsgDlgType::mtError, mbCancel | mbRetry | mbIgnore);
    if (too_long && answer == mrIgnore) fIgnoreTooLong = true;
    return answer == mrRetry    ? TChoice::Retry
           : answer == mrIgnore ? TChoice::Ignore
                                : TChoice::Cancel;
  }
  const int answer =
      Handle_Error(E, "Fault while parsing the partition table (XR#2956)", mbIgnore | mbCancel);
  // Other faults offer no retry; Ignore or All both mean going on with the next entry.
  return answer == mrIgnore || answer == mrAll ? TChoice::Ignore : TChoice::Cancel;
}

void TPartitionTableParser::Parse_Entry(const TMbrEntry& Entry, int Index, int64_t TableSector,
                                        int64_t Path) {
  const bool container = Is_Extended_Container(Entry.Type);
  // Data entries are always listed. Containers and protective entries are listed too unless
  // Flattened; flattened, only at the master level and only when SuppressExtended is off.
  const bool add = container || Entry.Type == kGptProtectiveType
                       ? !fFlattened || (Path == 0 && !fSuppressExtended)
                       : true;
  // In an extended boot record a data entry counts from the record itself, a link from the
  // start of the outermost extended partition; the link's item and the table it leads to are
  // the same sectors.
  const int64_t base = container && Path > 0 ? fExtendedBase : TableSector;
  const int64_t start = static_cast<int64_t>(Entry.Start) + base;
  // The entry's first sector once read for its item: for a link or a protective entry it is
  // also the table or GPT header parsed below.
  TSector boot;
  const uint8_t* first = nullptr;
  if (add) {
    uint16_t code = 0;
    if (!Read_Sector(start * fMultiplier, boot, code))
      throw ENotifyException(Format("Error %s reading boot sector (sector %d) on drive %s",
                                    {Error_Number_Text(code), start, "\r\n" + Drive_Name()}) +
                             " (XR#2926)");
    // Flattened items below the master table are described by their depth, as in "2nd ext.
    // partition", instead of by their entry number.
    const bool as_listed = !fFlattened || Path == 0;
    const int64_t sectors = static_cast<int64_t>(Entry.Count) * fMultiplier;
    const std::string desc = Format(
        as_listed ? "%s partition (%s) %s" : "%s ext. partition (%s) %s",
        {English_Ordinal(as_listed ? Index : Decimal_Digits(Path)), Partition_Type_Name(Entry.Type),
         Format_Size(4, static_cast<double>(sectors) * kDriveSectorSize)});
    // Bootable only for status 0x80; the Extended flag marks any item found below the master
    // table, which the detail text indents further.
    fList.Add_PartItem(false, Entry.Status == 0x80, Entry.Type, start * fMultiplier, sectors,
                       Path > 0, boot.data(), &fDrive, fDrive.Get_No(), Drive_Name(), desc, "");
    first = boot.data();
  }
  if (container) {
    // Set before the recursion and at the master level only, so every deeper link counts from the
    // outermost extended partition.
    if (Path == 0) fExtendedBase = Entry.Start;
    Parse_Table(start, Path * 10 + Index, first);
  } else if (Entry.Type == kGptProtectiveType && Path == 0) {
    Parse_GPT(start, first);
  }
}

void TPartitionTableParser::Parse_GPT(int64_t HeaderSector, const uint8_t* Known) {
  const int64_t total = fDrive.Total_Sectors();
  TSector sector;
  uint16_t code = 0;
  int64_t header = 0;
  if (__builtin_mul_overflow(HeaderSector, fMultiplier, &header)) return;
  const uint8_t* head = Known;
  if (head == nullptr) {
    if (!Read_Sector(header, sector, code)) return;
    head = sector.data();
  }
  if (std::memcmp(head, kGptSignature.data(), kGptSignature.size()) != 0) return;
  // The entry count comes from offset 80 of the header and is capped at kMaxGptEntries.
  const int entries = static_cast<int>(std::min<uint32_t>(Le32(head + 80), kMaxGptEntries));

  // The entries follow the header's physical sector without a gap.
  const int64_t first_entry_sector = header + fMultiplier;
  for (int k = 0; k < entries; ++k) {
    const size_t slot = static_cast<size_t>(k) % kGptEntriesPerSector;
    // With 128-byte entries four share a sector, read when the slot wraps to 0: for k from 4 to 7
    // the entries come from first_entry_sector + 1. A failed read, or one past the drive's end,
    // stops the whole table.
    if (slot == 0) {
      const int64_t at = first_entry_sector + k / static_cast<int>(kGptEntriesPerSector);
      if (at >= total || !Read_Sector(at, sector, code)) return;
    }
    const uint8_t* entry = sector.data() + slot * kGptEntrySize;
    const std::string guid = Guid_To_Text(entry);
    if (guid == kGuidUnused) continue;
    const auto first_lba = static_cast<int64_t>(Le64(entry + 32));
    const auto last_lba = static_cast<int64_t>(Le64(entry + 40));
    int64_t start = 0;
    int64_t length = 0;
    int64_t sectors = 0;
    // Lengths that do not fit 64 bits, or that end before they begin, describe nothing.
    if (__builtin_mul_overflow(first_lba, fMultiplier, &start) ||
        __builtin_sub_overflow(last_lba, first_lba, &length) || length < 0 ||
        __builtin_add_overflow(length, int64_t{1}, &length) ||
        __builtin_mul_overflow(length, fMultiplier, &sectors))
      continue;
    if (start < 0 || start >= total) continue;
    TSector boot;
    if (!Read_Sector(start, boot, code)) continue;

    uint8_t type = 0;
    // Type GUIDs map to the MBR type byte of the name table, so the item reads like an MBR entry;
    // basic data is told apart by "NTFS" at offset 3 of its boot sector, and other GUIDs get 0.
    if (guid == kGuidBasicData)
      type = std::memcmp(boot.data() + 3, "NTFS", 4) == 0 ? 0x07 : 0x83;
    else if (guid == kGuidHfsPlus)
      type = 0xAF;
    else if (guid == kGuidApfs)
      type = 0xB0;
    const std::string desc =
        Format("%s GPT partition (%s) %s",
               {English_Ordinal(k + 1), type == 0x07 ? std::string("NTFS") : Gpt_Type_Name(guid),
                Format_Size(4, static_cast<double>(sectors) * kDriveSectorSize)});
    // GPT items are never bootable and are flagged Extended so they sit indented under the
    // protective entry; they alone carry a GUID.
    fList.Add_PartItem(false, false, type, start, sectors, true, boot.data(), &fDrive,
                       fDrive.Get_No(), Drive_Name(), desc, guid);
  }
}

}  // namespace quarvel
