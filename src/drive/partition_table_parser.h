// TPartitionTableParser: fills a drive's partition list from its master boot record, the chain
// of extended boot records below it and, behind a protective entry, the GUID partition table.
// Table contents are hostile input: every start, length and link is checked before use, chains
// are cut at a fixed depth and the total work is bounded.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "drive/drive_types.h"

namespace quarvel {

class TLowLevelDrive;
class TPartList;

class TPartitionTableParser {
 public:
  // Table sectors read per parse at most. A real disk needs one per extended boot record (four
  // extended partitions of 18 levels stay far below); only a crafted web of links reaches it.
  static constexpr int kMaxTables = 128;
  // Entries of a GUID partition table looked at.
  static constexpr int kMaxGptEntries = 128;
  // Path codes from here on would not fit a signed 64-bit number after one more level.
  static constexpr int64_t kMaxPath = INT64_MAX / 10;

  // Items go to List; Log receives the diagnostic lines.
  TPartitionTableParser(TLowLevelDrive& Drive, TPartList& List, bool Flattened,
                        bool SuppressExtended, LogMsgProc Log);

  // The whole parse from the master table. A failure of the drive's own kind is logged and ends
  // the parse, keeping what was found; any other goes to the error handler, whose Cancel passes
  // it on.
  void Parse();

  // One table: TableSector in physical sectors; Path 0 for the master table, p * 10 + i for the
  // table reached through entry i of the table with path p. Known holds the table's 512 bytes
  // when the caller has read them already (as the first sector of the entry that leads here);
  // otherwise the table is read.
  void Parse_Table(int64_t TableSector, int64_t Path, const uint8_t* Known = nullptr);
  // The GUID partition table whose header is at HeaderSector (physical sectors), Known as for
  // Parse_Table. Problems end it silently.
  void Parse_GPT(int64_t HeaderSector, const uint8_t* Known = nullptr);

 private:
  struct TMbrEntry {
    uint8_t Status;
    uint8_t Type;
    uint32_t Start;
    uint32_t Count;
  };
  using TSector = std::array<uint8_t, kDriveSectorSize>;

  void Parse_Entry(const TMbrEntry& Entry, int Index, int64_t TableSector, int64_t Path);
  bool Read_Sector(int64_t Sector, TSector& Buf, uint16_t& ErrCode);
  enum class TChoice { Retry, Ignore, Cancel };
  // What to do after a failed entry: the drive's own failures offer Retry, Ignore and Cancel,
  // any other fault Ignore and Cancel.
  TChoice Ask(const std::exception& E);
  std::string Drive_Name() const;

  TLowLevelDrive& fDrive;
  TPartList& fList;
  bool fFlattened;
  bool fSuppressExtended;
  LogMsgProc fLog;
  int64_t fMultiplier;
  // Start of the outermost extended partition (physical sectors): links count from it.
  int64_t fExtendedBase = 0;
  int fTablesRead = 0;
  // Set once the user cancelled: the outer levels pass the failure on without asking again.
  bool fCancelled = false;
  // Set once the user let a chain be cut at its depth limit.
  bool fIgnoreTooLong = false;
};

}  // namespace quarvel
