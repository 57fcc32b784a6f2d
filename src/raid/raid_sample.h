// What the detection knows of the members' first sectors: per-sector values (entropy, mean,
// data type, zero and boot flags) of every member and of the XOR of all members, the parity
// relations counted row by row, and the bytes of the few sectors that hold a partition table.
// The sector bytes themselves are read in small chunks and not kept, so memory grows with the
// sample's sector count, not with its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "drive/low_level_drive.h"

namespace quarvel {

struct TSectorFeature {
  static constexpr uint8_t kZero = 1;   // every byte 0
  static constexpr uint8_t kTable = 2;  // a master or extended boot record with entries
  static constexpr uint8_t kBoot = 4;   // a FAT or NTFS boot sector
  float Entropy = 0;                    // 0 .. 1
  float Mean = 0;                       // 0 .. 1
  uint8_t Type = 0;                     // the data-type cell
  uint8_t Flags = 0;
};

// 0 (unrelated) .. 1 (alike): how well sector B could follow sector A in one file or region.
double Sector_Similarity(const TSectorFeature& A, const TSectorFeature& B);

// Whether Sector (512 bytes) is a partition table sector with at least one sound entry.
bool Is_Partition_Table_Sector(const uint8_t* Sector);

// Row counts over part of the sample: a row is the same sector number on every member.
struct TRaidRowCounts {
  int64_t Rows = 0;
  int64_t NonZeroRows = 0;
  int64_t IdenticalRows = 0;           // non-zero rows where all members agree
  int64_t XorZeroRows = 0;             // non-zero rows whose XOR over all members is zero
  std::vector<int64_t> XorMemberRows;  // per member: rows where it alone equals the XOR
};

class TRaidSample {
 public:
  static constexpr int kChunk = 256;  // sectors read from each member in one go
  // The partition table sectors kept (their bytes), earliest first.
  static constexpr size_t kMaxTables = 64;

  // Reads sectors 0 .. Sectors-1 of each member; Step(done) after each chunk, false stops the
  // scan (Cancelled then holds and the counts cover what was read).
  TRaidSample(const std::vector<TLowLevelDrive*>& Members, int64_t Sectors,
              const std::function<bool(int64_t Done)>& Step);

  int Members() const { return fMembers; }
  int64_t Sectors() const { return fSectors; }
  bool Cancelled() const { return fCancelled; }
  // Member Members() is the XOR of all members, sector by sector.
  const TSectorFeature& Feature(int Member, int64_t Sector) const {
    return fFeatures[static_cast<size_t>(Member) * static_cast<size_t>(fSectors) +
                     static_cast<size_t>(Sector)];
  }
  // The member whose sector equals the XOR of all members, when exactly one does and the XOR
  // is not zero (the Q block of a P+Q row, or a member that does not belong); -1 otherwise.
  int Xor_Member(int64_t Sector) const { return fXorMember[static_cast<size_t>(Sector)]; }
  // The kept bytes of a partition table sector of a member, or nullptr.
  const uint8_t* Table_Bytes(int Member, int64_t Sector) const;
  // Sectors holding a partition table on some member, earliest first.
  std::vector<int64_t> Table_Sectors() const;

  // The row counts from sector From to the end of the sample: an array that starts behind a
  // controller's own data shows its relations only from its start on.
  TRaidRowCounts Row_Counts(int64_t From) const;

  int64_t Rows = 0;
  std::vector<int64_t> ZeroSectors;    // per member
  std::vector<int64_t> RandomSectors;  // per member: entropy near the maximum
  std::vector<int64_t> UnreadSectors;  // per member: read failures, taken as zeros

 private:
  int fMembers;
  int64_t fSectors;
  bool fCancelled = false;
  std::vector<TSectorFeature> fFeatures;
  std::vector<int8_t> fXorMember;
  std::vector<uint8_t> fRowFlags;  // kRowNonZero, kRowIdentical, kRowXorZero
  std::map<std::pair<int, int64_t>, std::vector<uint8_t>> fTables;
};

}  // namespace quarvel
