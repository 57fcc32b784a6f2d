#include "engine/sector_classifier.h"

#include <cstring>

#include "engine/dir_entry_rating.h"
#include "engine/file_signatures.h"
#include "foundation/little_endian.h"

namespace quarvel {

namespace {

constexpr int kEntriesPerSector = kClassifiedSectorSize / kDirEntrySize;

bool Is_Live_Entry(const uint8_t* entry, int rate) {
  if (rate != 2 || entry[0] == kDeletedMark || Is_Lfn_Entry(entry)) return false;
  for (int i = 0; i < kDirEntrySize; ++i) {
    if (entry[i] != 0) return true;
  }
  return false;
}

}  // namespace

int Analyze_Dir_Sector(const uint8_t* Sector) {
  int rates[kEntriesPerSector];
  for (int i = 0; i < kEntriesPerSector; ++i) {
    const uint8_t* entry = Sector + i * kDirEntrySize;
    rates[i] = Rate_Dir_Entry(entry, {32});
    if (rates[i] == 0) rates[i] = Rate_Dir_Entry(entry, {16});
    if (rates[i] == 0) return 0;
  }

  // A file system never lists the same file twice in one place; identical records are a
  // repeated pattern instead. Deleted entries and long-name parts may legitimately repeat.
  bool live[kEntriesPerSector];
  for (int i = 0; i < kEntriesPerSector; ++i) {
    live[i] = Is_Live_Entry(Sector + i * kDirEntrySize, rates[i]);
  }
  for (int i = 0; i < kEntriesPerSector; ++i) {
    if (!live[i]) continue;
    for (int j = i + 1; j < kEntriesPerSector; ++j) {
      if (live[j] &&
          std::memcmp(Sector + i * kDirEntrySize, Sector + j * kDirEntrySize, kDirEntrySize) == 0) {
        return 0;
      }
    }
  }

  if (rates[0] != 2) return 1;

  // Entries are used from the front: once an empty one appears, no further one may be used.
  bool seen_empty = false;
  for (int i = 1; i < kEntriesPerSector; ++i) {
    if (rates[i] == 1) {
      seen_empty = true;
    } else if (seen_empty) {
      return 0;
    }
  }
  return Is_Dot_Entry(Sector) && Is_DotDot_Entry(Sector + kDirEntrySize) ? 3 : 2;
}

bool Is_Mft_Record(const uint8_t* Sector) {
  const uint32_t fixup_offset = Le16(Sector + 4);
  const uint32_t fixup_count = Le16(Sector + 6);
  const uint32_t first_attribute = Le16(Sector + 20);
  const uint32_t used = Le32(Sector + 24);
  const uint32_t allocated = Le32(Sector + 28);
  const uint32_t fixup_end = fixup_offset + 2 * fixup_count;  // at most 0x2FFFD
  return allocated >= 1024 && allocated <= 4096 && std::memcmp(Sector, "FILE", 4) == 0 &&
         fixup_end <= used && fixup_end <= first_attribute && fixup_offset >= 42 &&
         used <= allocated;
}

bool Is_Index_Record(const uint8_t* Sector) {
  const uint32_t fixup_offset = Le16(Sector + 4);
  const uint32_t fixup_count = Le16(Sector + 6);
  // The entry offset counts from byte 24; only its low word is meaningful.
  const uint64_t entries_start = (Le32(Sector + 24) & 0xFFFF) + 24u;
  const uint32_t used = Le32(Sector + 28);
  const uint32_t allocated = Le32(Sector + 32);
  const uint64_t used_end = uint64_t{used} + 24u;
  const uint32_t fixup_end = fixup_offset + 2 * fixup_count;
  return std::memcmp(Sector, "INDX", 4) == 0 && entries_start <= 65535 && allocated <= 65535 &&
         used <= allocated && fixup_end <= used_end && fixup_end <= entries_start &&
         fixup_offset >= 40;
}

bool Is_Plausible_Mz_Header(const uint8_t* Sector) {
  const uint16_t last_page_bytes = Le16(Sector + 2);
  const uint16_t pages = Le16(Sector + 4);
  const uint16_t relocations = Le16(Sector + 6);
  const uint16_t header_paragraphs = Le16(Sector + 8);
  const uint16_t relocation_table = Le16(Sector + 24);
  const uint16_t overlay = Le16(Sector + 26);
  return Sector[0] == 'M' && Sector[1] == 'Z' && last_page_bytes < 512 && pages < 8192 &&
         header_paragraphs >= 2 && relocations / 4 < header_paragraphs && relocation_table < 256 &&
         overlay < 256;
}

bool Has_File_Signature(const uint8_t* Sector) {
  void* data;
  if (!Signature_Root().Find_Sig(Sector, 8, data)) return false;
  // "MZ" alone is too short to trust; random data starts with it often enough.
  if (Sector[0] == 'M' && Sector[1] == 'Z') return Is_Plausible_Mz_Header(Sector);
  return true;
}

uint8_t Classify_Sector(const uint8_t* Sector) {
  if (Sector[510] == 0x55 && Sector[511] == 0xAA) return dt_BootOrPartition;
  const int dir = Analyze_Dir_Sector(Sector);
  if (dir == 2) return dt_DirContinuing;
  if (dir == 3) return dt_DirStart;
  if (Is_Mft_Record(Sector)) return dt_MftEntry;
  if (Is_Index_Record(Sector)) return dt_NtIndex;
  // A run of one byte value matches the fill-like signatures without being a file.
  const bool uniform_start = Sector[1] == Sector[0] && Sector[2] == Sector[0] &&
                             Sector[3] == Sector[0] && Sector[4] == Sector[0];
  if (!uniform_start && Has_File_Signature(Sector)) return dt_FileStart;
  return dt_None;
}

}  // namespace quarvel
