// Any bytes as a sparse disk or volume image, handled as the program handles a drive it opens:
// its partition tables are read, a volume description is built for every partition (or for
// sector 0) that starts with a FAT or NTFS boot sector, and then everything that works with
// those volumes runs: the hover texts naming the volume and region of a sector, the partition
// overlay with the volumes' region bands, "Go to" a partition, the data-type class of the
// structure sectors (FAT directories, MFT and index records) and the RAID search's volume
// evidence, which compares the FAT copies, follows FAT chains and reads the first MFT records.
// Every description has a usable geometry or fails with the program's own exceptions, and
// nothing crashes, overflows, reads outside a sector or outside the drive.
//
// Input: sector 0 (512 bytes; a shorter input is its start, with the boot signature supplied
// so the fuzzer reaches the field checks without first growing to 512 bytes), then any number
// of records of a little-endian 32-bit sector number and that sector's 512 bytes (a short last
// record is zero-filled). The drive ends after the highest sector given; the sectors no record
// gives read as zeros, so a whole file system of many megabytes fits in a few kilobytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "drive/part_item.h"
#include "drive/part_list.h"
#include "engine/go_to_target.h"
#include "engine/map_overlay_layout.h"
#include "engine/sector_classifier.h"
#include "foundation/exceptions.h"
#include "foundation/little_endian.h"
#include "foundation/user_interaction.h"
#include "fs/retrieve_boot_sectors.h"
#include "fs/volume_desc.h"
#include "raid/raid_volume_evidence.h"

namespace {

using namespace quarvel;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The sparse image: the input's sectors by number, zeros elsewhere. The drive layer must never
// ask it for sectors outside the drive.
class TSparseDrive : public TLowLevelDrive {
 public:
  TSparseDrive(std::map<int64_t, const uint8_t*> sectors, int64_t total)
      : fSectors(std::move(sectors)), fTotal(total) {
    No = 0;
    Geo.Secs = fTotal;
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    return std::make_unique<TSparseDrive>(fSectors, fTotal);
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    Check(LBA >= 0 && Count >= 0 && LBA + Count <= fTotal);
    for (int32_t i = 0; i < Count; ++i) {
      const auto it = fSectors.find(LBA + i);
      if (it == fSectors.end())
        std::memset(Buf + i * 512, 0, 512);
      else
        std::memcpy(Buf + i * 512, it->second, 512);
    }
    ErrCode = 0;
    return true;
  }
  bool _Write(int64_t, int32_t, const uint8_t*, uint16_t& ErrCode) override {
    std::abort();  // viewing never writes
    ErrCode = 0;
    return false;
  }
  int DriveKind() const override { return 2; }
  int64_t Total_Sectors() const override { return fTotal; }
  const char* ClassName() const override { return "TSparseDrive"; }

 private:
  std::map<int64_t, const uint8_t*> fSectors;
  int64_t fTotal;
};

// A sector number in a record names a sector of a disk of at most 2^32 sectors (2 TiB).
constexpr size_t kRecordSize = 4 + 512;
// Volumes looked at: the partition list holds at most a few hundred items, but every one
// beyond the first few only repeats the same work.
constexpr int kMaxVolumes = 8;

// The hover texts and the explorer's parameters of one description, at the sectors around each
// of its structures.
void Sweep(const TVolumeDesc& d, const std::set<int64_t>& given) {
  Check(d.ClusterSize >= 1 && d.ClusterSize <= 128 && (d.ClusterSize & (d.ClusterSize - 1)) == 0);
  Check(d.FS == 12 || d.FS == 16 || d.FS == 32 || d.FS == 7);
  Check(d.Sector_To_Region(d.Sector0) == reg_BootRecord);
  std::vector<int64_t> sectors = {d.Sector0 - 1,        d.Fat1 - 1,      d.Fat1,
                                  d.Fat1 + 1,           d.Fat2,          d.Fat2 + d.SecsInFat - 1,
                                  d.Fat2 + d.SecsInFat, d.RootDirSector, d.DataRegion - 1,
                                  d.DataRegion,         d.Cluster0,      d.Last_Sector(),
                                  d.Last_Sector() + 1};
  for (int64_t s = d.Sector0; s < d.Sector0 + 16; ++s) sectors.push_back(s);
  // The sectors the image holds: its directories, FATs and records, as a user hovers them.
  auto it = given.lower_bound(d.Sector0);
  for (int n = 0; it != given.end() && n < 64; ++it, ++n) sectors.push_back(*it);
  for (int64_t s : sectors) {
    const std::string text = d.Sector_To_Region_Info(s);
    Check(!text.empty());
  }
  Check(!d.Get_Info2().empty());
  for (bool with_start : {false, true}) {
    try {
      d.Get_Fathomer_Param(with_start);
    } catch (const ERangeError&) {
      // Values the explorer takes as 32-bit may not fit.
    }
  }
}

// The map's partition overlay for a map of the whole drive, 64 cells wide, and the partition
// each band pixel names.
void Overlay(const TPartList* parts, const TVolumeDescs& descs, int64_t total) {
  TMapOverlayLayout layout;
  layout.Set_Drive(parts, &descs);
  TPbHdl::TShownMap map;
  map.W = 64;
  map.Step = std::max<int64_t>(1, (total + 64 * 256 - 1) / (64 * 256));
  map.Rows = (total + map.W * map.Step - 1) / (map.W * map.Step);
  std::vector<TOverlayRect> rects;
  layout.Layout(map, rects);
  for (const TOverlayRect& r : rects) Check(r.W >= 0 && r.H >= 0);
  for (int64_t y = 0; y < map.Rows; y += std::max<int64_t>(1, map.Rows / 16)) {
    const int band = layout.Band_At(map, 1, y);
    Check(band >= -1 && band < layout.Count());
  }
}

// The structure sectors as the data-type view sees them.
void Classify(TLowLevelDrive& drive, const std::set<int64_t>& given, const TVolumeDescs& descs) {
  std::set<int64_t> sectors(given.begin(), given.end());
  for (int v = 0; v < std::min(descs.Count(), kMaxVolumes); ++v) {
    const TVolumeDesc& d = descs.Get(v);
    for (int k = 0; k < 4; ++k) {
      sectors.insert(d.RootDirSector + k);
      sectors.insert(d.DataRegion + k * d.ClusterSize);
    }
  }
  int n = 0;
  for (int64_t s : sectors) {
    if (s < 0 || s >= drive.Total_Sectors()) continue;
    if (++n > 256) break;
    uint16_t code = 0;
    const uint8_t* p = drive.Get_Read_Ptr_Quiet(s, code);
    if (p == nullptr) continue;
    const uint8_t cls = Classify_Sector(p);
    Check(cls <= 8);
    const int dir = Analyze_Dir_Sector(p);
    Check(dir >= 0 && dir <= 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * kRecordSize) return 0;
  // Sector 0 of a short input: its bytes, zero-filled, signed.
  std::vector<uint8_t> first(512, 0);
  std::copy(data, data + std::min<size_t>(size, 512), first.begin());
  if (size < 510) {
    first[510] = 0x55;
    first[511] = 0xAA;
  }
  std::map<int64_t, const uint8_t*> sectors;
  sectors[0] = first.data();
  std::vector<std::vector<uint8_t>> tails;
  int64_t total = 1;
  for (size_t at = 512; at + 4 <= size; at += kRecordSize) {
    const int64_t sector = Le32(data + at);
    const uint8_t* bytes = data + at + 4;
    if (size - at < kRecordSize) {
      tails.emplace_back(512, 0);
      std::copy(bytes, data + size, tails.back().begin());
      bytes = tails.back().data();
    }
    // A sector given twice holds what its last record says.
    if (sector == 0)
      std::memcpy(first.data(), bytes, 512);
    else
      sectors[sector] = bytes;
    total = std::max(total, sector + 1);
  }
  std::set<int64_t> given;
  for (const auto& entry : sectors) given.insert(entry.first);

  static THeadlessInteraction quiet;
  Set_User_Interaction(&quiet);
  TSparseDrive drive(std::move(sectors), total);

  // The volume a drive's sector 0 describes, as the program builds it for a volume image.
  try {
    const TVolumeDesc d(&drive, 0);
    Sweep(d, given);
  } catch (const EAbort&) {
  } catch (const ENotifyException&) {
  } catch (const ERangeError&) {
  }

  // The window's path: the partitions, and a description for every one that starts with a
  // boot sector (sector 0 when the list is empty).
  TPartList* parts = drive.Get_Part_List(true, false);
  TDriveList no_volumes;
  const auto descs = Retrieve_Boot_Sectors(drive, drive.Get_Part_List_BootSectors(), no_volumes);
  Check(descs != nullptr);
  Check(descs->Count() <= std::max(1, parts ? parts->Count() : 0));
  for (int v = 0; v < std::min(descs->Count(), kMaxVolumes); ++v) {
    const TVolumeDesc& d = descs->Get(v);
    Check(d.DriveLetter == "?:");
    Sweep(d, given);
    // The hover texts: a sector inside a volume names it and its region. A boot sector may
    // declare a size of 0 sectors (both FAT totals 0, or an NTFS size of 0, which the
    // plausibility test allows): that volume holds no sector, not even its boot sector, so
    // only a volume of at least one sector must be found at its start.
    Check(d.Total_Sectors() >= 0);
    if (d.Total_Sectors() > 0) {
      Check(descs->Get_Volume(d.Sector0) != nullptr);
      Check(!descs->Get_Info(d.Sector0).empty());
      Check(!descs->Get_Region(d.Sector0).empty());
    }
  }
  for (int64_t s : given) {
    const TVolumeDesc* v = descs->Get_Volume(s);
    Check((v == nullptr) == descs->Get_Region(s).empty());
    // The volume named for a sector holds it.
    Check(v == nullptr || (v->Sector0 <= s && s <= v->Last_Sector()));
  }

  Overlay(parts, *descs, total);
  for (const char* input : {"#1", "#2", "#3", "#5", "?:"}) {
    const TGoToTarget target = Parse_Go_To(input, parts, descs.get(), total - 1);
    Check(!target.Ok || (target.Sector >= 0 && target.Sector < total));
  }
  Classify(drive, given, *descs);

  // The RAID search's second round on this drive as the assembled volume.
  TRaidVolumeEvidence evidence(drive);
  const TVolumeEvidence found = evidence.Examine();
  Check(std::isfinite(found.Points));
  Check(found.Confirmed + found.Refuted <= static_cast<int>(found.Lines.size()));
  // Sector 0, the chain of extended records, the partitions' boot sectors, and per volume its
  // boot sector and the FAT or MFT samples.
  const int64_t bound =
      1 + 2 * TRaidVolumeEvidence::kMaxPartitions +
      (TRaidVolumeEvidence::kMaxPartitions + 1) *
          (1 + 2 * TRaidVolumeEvidence::kFatSamples + TRaidVolumeEvidence::kMftRecords);
  Check(found.SectorsRead <= bound);

  Set_User_Interaction(nullptr);
  return 0;
}
