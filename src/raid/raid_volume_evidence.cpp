/*
 * Scores the volume a candidate assembles by reading a few of its structures. Examine reads sector
 * 0 and takes it either as a partition table or as a boot sector of a volume starting at 0. For a
 * table, the primary entries and the extended chain give partition starts, each checked for a boot
 * sector. Each volume found goes to Check_Volume, which picks the NTFS or FAT check by its boot
 * sector. Every finding passes through Confirm or Refute, which add or subtract points, count it
 * and keep a line. Read bounds every read to the volume and counts it.
 */
#include "raid/raid_volume_evidence.h"

#include <array>
#include <cstring>

#include "drive/partition_types.h"
#include "foundation/little_endian.h"
#include "fs/fat_boot_sector.h"
#include "fs/ntfs_boot_sector.h"
#include "fs/retrieve_boot_sectors.h"
#include "raid/raid_sample.h"

namespace quarvel {

namespace {

// kBootPoints weighs table and boot-sector findings at a fixed amount. kStructurePoints is scaled
// by the measured share.
constexpr double kBootPoints = 2;
constexpr double kStructurePoints = 3;
// Share of compared FAT sectors or MFT records that must agree for the structure to count.
constexpr double kAgrees = 0.9;

using TSector = std::array<uint8_t, 512>;

// Any sector that none of the FAT tests accepts is named NTFS.
std::string Fs_Name(const uint8_t* boot) {
  if (Is_Fat32_Boot_Sector(boot)) return "FAT32";
  if (Is_Fat_Boot_Sector(boot, 16)) return "FAT16";
  if (Is_Fat_Boot_Sector(boot, 12)) return "FAT12";
  return "NTFS";
}

}  // namespace

// Sectors outside the volume are refused without being counted. Every other attempt counts,
// whether it reads or not, and the drive's error code is dropped.
bool TRaidVolumeEvidence::Read(int64_t Sector, uint8_t* Buf) {
  if (Sector < 0 || Sector >= fVolume.Total_Sectors()) return false;
  ++fResult.SectorsRead;
  uint16_t code = 0;
  return fVolume.Read(Sector, 1, Buf, code);
}

void TRaidVolumeEvidence::Confirm(double Points, const std::string& Line) {
  fResult.Points += Points;
  ++fResult.Confirmed;
  fResult.Lines.push_back("confirmed: " + Line);
}

void TRaidVolumeEvidence::Refute(double Points, const std::string& Line) {
  fResult.Points -= Points;
  ++fResult.Refuted;
  fResult.Lines.push_back("refuted: " + Line);
}

TVolumeEvidence TRaidVolumeEvidence::Examine() {
  // The result is reset, so each Examine scores from nothing.
  fResult = {};
  TSector s0{};
  if (!Read(0, s0.data())) {
    Refute(kBootPoints, "volume sector 0 cannot be read");
    return fResult;
  }
  std::vector<int64_t> volumes;
  // The table test comes first; only a sector that is not a table is tested as a boot sector.
  if (Is_Partition_Table_Sector(s0.data())) {
    Check_Partitions(s0.data(), volumes);
  } else if (Is_Volume_Boot_Sector(s0.data())) {
    Confirm(kBootPoints, "volume sector 0 is a " + Fs_Name(s0.data()) + " boot sector");
    volumes.push_back(0);
  } else {
    Refute(kBootPoints, "volume sector 0 holds neither a partition table nor a boot sector");
  }
  for (const int64_t start : volumes) Check_Volume(start);
  return fResult;
}

void TRaidVolumeEvidence::Check_Partitions(const uint8_t* Table, std::vector<int64_t>& Volumes) {
  fResult.Lines.push_back("volume sector 0 holds a partition table");
  std::vector<int64_t> starts;
  int64_t extended = -1;
  // The four primary entries sit at 446, 16 bytes each, with the type at byte 4 and the start at
  // byte 8. Type 0 is empty. When several entries are extended containers, the last one's start is
  // followed.
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = Table + 446 + i * 16;
    if (e[4] == 0) continue;
    if (Is_Extended_Container(e[4]))
      extended = Le32(e + 8);
    else
      starts.push_back(Le32(e + 8));
  }
  // The chain of extended boot records: each names one logical partition (relative to itself)
  // and the next record (relative to the extended partition's start).
  for (int64_t ebr = extended, hops = 0; ebr > 0 && hops < kMaxPartitions; ++hops) {
    TSector record{};
    // A failed read, or a sector without a sound entry, ends the chain with one refutation.
    if (!Read(ebr, record.data()) || !Is_Partition_Table_Sector(record.data())) {
      Refute(kBootPoints, "no extended boot record at sector " + std::to_string(ebr));
      break;
    }
    const uint8_t* first = record.data() + 446;
    const uint8_t* link = first + 16;
    // A logical start is the record's own sector plus its offset, so a record at 1000 with offset
    // 63 gives 1063.
    if (first[4] != 0 && !Is_Extended_Container(first[4])) starts.push_back(ebr + Le32(first + 8));
    // The next record is the extended partition's start plus the link offset, so 1000 and 5000
    // give 6000. Anything else ends the chain, as do kMaxPartitions hops.
    ebr = link[4] != 0 && Is_Extended_Container(link[4]) ? extended + Le32(link + 8) : -1;
  }
  // At most kMaxPartitions starts are checked, primaries first.
  if (starts.size() > kMaxPartitions) starts.resize(kMaxPartitions);
  for (const int64_t start : starts) {
    TSector boot{};
    if (Read(start, boot.data()) && Is_Volume_Boot_Sector(boot.data())) {
      Confirm(kBootPoints, "partition at sector " + std::to_string(start) + " starts with a " +
                               Fs_Name(boot.data()) + " boot sector");
      Volumes.push_back(start);
    } else {
      Refute(kBootPoints,
             "partition at sector " + std::to_string(start) + " does not start with a boot sector");
    }
  }
}

void TRaidVolumeEvidence::Check_Volume(int64_t Start) {
  TSector boot{};
  // An unreadable boot sector skips the volume without a finding.
  if (!Read(Start, boot.data())) return;
  if (Is_Ntfs_Boot_Sector_Quick(boot.data()))
    Check_Ntfs(Start, boot.data());
  else
    Check_Fat(Start, boot.data());
}

void TRaidVolumeEvidence::Check_Fat(int64_t Start, const uint8_t* Boot) {
  const bool fat32 = Is_Fat32_Boot_Sector(Boot);
  const int64_t fat1 = Start + Fat_Reserved_Sectors(Boot);
  const int64_t per_fat = fat32 ? Fat32_Sectors_Per_Fat(Boot) : Fat_Sectors_Per_Fat16(Boot);
  const int64_t spc = Fat_Sectors_Per_Cluster(Boot);
  // At least two FATs are needed to compare copies. A zero sectors-per-cluster value would divide
  // by zero when the clusters are counted.
  if (Fat_Number_Of_Fats(Boot) < 2 || per_fat <= 0 || spc <= 0) return;
  // Clusters of the data region: what a chain entry may point at (2 .. clusters + 1).
  const int64_t data = Fat_Reserved_Sectors(Boot) + Fat_Number_Of_Fats(Boot) * per_fat +
                       (Fat_Root_Entries(Boot) * int64_t{32} + 511) / 512;
  // For example, 100000 total sectors, a 600-sector head and 8 sectors per cluster give 99400 / 8
  // = 12425 clusters.
  const int64_t clusters = (static_cast<int64_t>(Fat_Total_Sectors(Boot)) - data) / spc;
  // FAT12 entries straddle bytes and sectors; its chains are not checked.
  const int width = fat32 ? 32 : Is_Fat_Boot_Sector(Boot, 16) ? 16 : 0;
  int agree = 0;
  int compared = 0;
  int64_t entries = 0;
  int64_t in_range = 0;
  TSector a{};
  TSector b{};
  for (int i = 0; i < kFatSamples; ++i) {
    // Up to kFatSamples offsets are spread evenly over the FAT, and repeats are skipped. With
    // per_fat 4, i = 0..15 yields k 0, 1, 2, 3 once each.
    const int64_t k = per_fat * i / kFatSamples;
    if (i > 0 && k == per_fat * (i - 1) / kFatSamples) continue;
    // The second copy is read at the same offset in the next FAT. A failed read ends the sampling
    // and keeps what was already compared.
    if (!Read(fat1 + k, a.data()) || !Read(fat1 + per_fat + k, b.data())) break;
    ++compared;
    if (a == b) ++agree;
    // The first sector's first two entries are the media byte and the clean flags.
    for (size_t e = k == 0 ? 2 : 0; width > 0 && e < 512 * 8 / static_cast<size_t>(width); ++e) {
      const int64_t v =
          width == 32 ? (Le32(a.data() + e * 4) & 0x0FFFFFFF) : Le16(a.data() + e * 2);
      const int64_t end = width == 32 ? 0x0FFFFFF7 : 0xFFF7;
      ++entries;
      // An entry is in range when it is free (0), names a data cluster 2 .. clusters+1, or is one
      // of the reserved, bad or end-of-chain values from F7 up. Value 1 and the gap above the last
      // cluster count against it.
      if (v == 0 || (v >= 2 && v < clusters + 2) || v >= end) ++in_range;
    }
  }
  if (compared == 0) return;
  const std::string name = Fs_Name(Boot) + " at sector " + std::to_string(Start);
  const std::string line = name + ": FAT copies agree in " + std::to_string(agree) + " of " +
                           std::to_string(compared) + " sectors compared";
  // A pass is scaled by agreement and a fail by disagreement. For example, 15 of 16 gives +2.8125,
  // while 8 of 16 gives -1.5.
  const double share = static_cast<double>(agree) / compared;
  if (share >= kAgrees)
    Confirm(kStructurePoints * share, line);
  else
    Refute(kStructurePoints * (1 - share), line);
  // FAT12 leaves entries at 0, so only the copy comparison counts for it.
  if (entries == 0) return;
  const std::string chains = name + ": " + std::to_string(in_range) + " of " +
                             std::to_string(entries) + " FAT entries stay within the " +
                             std::to_string(clusters) + " clusters";
  const double kept = static_cast<double>(in_range) / static_cast<double>(entries);
  if (kept >= kAgrees)
    Confirm(kStructurePoints * kept, chains);
  else
    Refute(kStructurePoints * (1 - kept), chains);
}

void TRaidVolumeEvidence::Check_Ntfs(int64_t Start, const uint8_t* Boot) {
  const TNtBoot b = Read_NtBoot(Boot);
  int64_t spc = 0;
  // The plausibility and cluster-size steps may throw; any std::exception drops the NTFS check
  // without a finding.
  try {
    if (!Is_Ntfs_Plausible(b)) return;
    spc = Ntfs_Spc512(b);
  } catch (const std::exception&) {
    return;
  }
  // The record size: clusters when positive, else 2^-n bytes (the field's low byte, signed).
  const auto raw = static_cast<int8_t>(b.MftRecSize & 0xFF);
  // For example, raw -10 gives 1024 bytes (2 sectors), raw 1 with spc 8 gives 4096 bytes (8
  // sectors), and raw below -20 gives 0, which is rejected next.
  const int64_t bytes = raw > 0 ? raw * spc * 512 : raw >= -20 ? (int64_t{1} << -raw) : 0;
  const int64_t record_sectors = bytes / 512;
  if (record_sectors < 1 || record_sectors > 64) return;
  // The MFT starts at the volume start plus its first cluster times sectors per cluster.
  const int64_t mft = Start + b.Mft1stCluster * spc;
  int in_order = 0;
  TSector s{};
  for (int i = 0; i < kMftRecords; ++i) {
    // Only each record's first sector is read. A failed read stops the loop, yet the share still
    // divides by all kMftRecords.
    if (!Read(mft + i * record_sectors, s.data())) break;
    // A record counts when it begins with "FILE" and its 32-bit field at 0x2C equals its index.
    if (std::memcmp(s.data(), "FILE", 4) == 0 && Le32(s.data() + 0x2C) == static_cast<uint32_t>(i))
      ++in_order;
  }
  const std::string line = "NTFS at sector " + std::to_string(Start) + ": " +
                           std::to_string(in_order) + " of " + std::to_string(kMftRecords) +
                           " MFT records carry their own number in order";
  const double share = static_cast<double>(in_order) / kMftRecords;
  if (share >= kAgrees)
    Confirm(kStructurePoints * share, line);
  else
    Refute(kStructurePoints * (1 - share), line);
}

}  // namespace quarvel
