// Feeds arbitrary bytes to the binary stream forms of TList2 and TList64, through a stream that
// knows its size and one that does not, and uses whatever loads as the program uses its lists:
// values and extremes, sorting and duplicate removal, search, cloning, appending, the text and
// information forms, the bit array, and the list written again in its stream form and in every
// XML encoding, which must read back unchanged. A stream may hold several lists back to back
// (as a file that saves several lists does); they are read in turn, alternating TList64 and
// TList2, until one fails, and appended to each other. Every TList64 is also taken as what the
// window makes of a drive's list of partition starts: the volume descriptions of a drive that
// holds FAT volumes at some sectors, and the hover texts at each listed sector. Finally the
// lists of the stream, joined, describe a drive of their own (sector numbers and contents), which
// the window shows as it shows any drive: its partition tables give the partition starts, those
// and the listed sectors give the volume descriptions, and hovering gives each volume's texts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "drive/part_item.h"
#include "drive/part_list.h"
#include "engine/go_to_target.h"
#include "engine/map_overlay_layout.h"
#include "engine/pb_hdl.h"
#include "foundation/byte_stream.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/list64.h"
#include "foundation/little_endian.h"
#include "foundation/user_interaction.h"
#include "fs/retrieve_boot_sectors.h"
#include "fs/volume_descs.h"

namespace {

using namespace quarvel;

class TUnsizedStream : public TByteStream {
 public:
  explicit TUnsizedStream(std::vector<uint8_t> data) : fInner(std::move(data)) {}
  void Write(const void* buffer, size_t count) override { fInner.Write(buffer, count); }
  void Read(void* buffer, size_t count) override { fInner.Read(buffer, count); }

 private:
  TMemoryByteStream fInner;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kEncodings[] = {"STRING", "HEX", "BASE64", "CBASE64", "AUTO"};
// Lists read from one stream, at most; a longer chain only repeats the same work.
constexpr int kMaxLists = 8;

std::vector<uint32_t> Slots(const TList2& list) {
  std::vector<uint32_t> slots;
  for (int i = 0; i < list.Count(); ++i) slots.push_back(list.Get(i));
  return slots;
}

// Throws EListError when a slot holds a handle outside the side array.
std::vector<int64_t> Values(const TList64& list) {
  std::vector<int64_t> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetInt64(i));
  return values;
}

// A drive of 8192 sectors with FAT volumes at sectors 63 (FAT16), 4300 (FAT32) and 7500
// (FAT12), zeros elsewhere.
class TVolumesDrive : public TLowLevelDrive {
 public:
  static constexpr int64_t kSectors = 8192;
  TVolumesDrive() {
    No = 0;
    Geo.Secs = kSectors;
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    return std::make_unique<TVolumesDrive>();
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    Check(LBA >= 0 && Count >= 0 && LBA + Count <= kSectors);
    for (int32_t i = 0; i < Count; ++i) Fill(LBA + i, Buf + i * 512);
    ErrCode = 0;
    return true;
  }
  bool _Write(int64_t, int32_t, const uint8_t*, uint16_t&) override { std::abort(); }
  int DriveKind() const override { return 2; }
  int64_t Total_Sectors() const override { return kSectors; }

 private:
  static void Boot(uint8_t* p, int spc, int reserved, int root_entries, uint32_t total,
                   uint32_t per_fat, bool fat32) {
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), p);
    std::copy_n("mkfs.fat", 8, p + 3);
    Put_Le16(p + 11, 512);
    p[13] = static_cast<uint8_t>(spc);
    Put_Le16(p + 14, static_cast<uint16_t>(reserved));
    p[16] = 2;
    Put_Le16(p + 17, static_cast<uint16_t>(root_entries));
    Put_Le16(p + 19, total < 65536 ? static_cast<uint16_t>(total) : 0);
    p[21] = 0xF8;
    Put_Le32(p + 32, total < 65536 ? 0 : total);
    if (fat32) {
      Put_Le32(p + 36, per_fat);
      Put_Le32(p + 44, 2);
      p[66] = 0x29;
      std::copy_n("FAT32   ", 8, p + 82);
    } else {
      Put_Le16(p + 22, static_cast<uint16_t>(per_fat));
      p[38] = 0x29;
      std::copy_n(total / static_cast<uint32_t>(spc) <= 4096 ? "FAT12   " : "FAT16   ", 8, p + 54);
    }
    p[510] = 0x55;
    p[511] = 0xAA;
  }
  static void Fill(int64_t sector, uint8_t* p) {
    std::fill(p, p + 512, 0);
    if (sector == 63) Boot(p, 1, 4, 512, 4200, 17, false);
    if (sector == 4300) Boot(p, 2, 32, 0, 3000, 12, true);
    if (sector == 7500) Boot(p, 4, 1, 224, 600, 1, false);
  }
};

// The list as the partition starts of that drive: a description for every listed sector that
// holds a boot sector, and the volume and region texts hovering each listed sector shows.
void Show_Volumes(const TList64& list) {
  auto starts = std::make_unique<TList64>();
  for (int i = 0; i < list.Count() && i < 64; ++i) starts->Add(list.GetInt64(i));
  const std::vector<int64_t> values = Values(*starts);
  TVolumesDrive drive;
  TDriveList no_volumes;
  const auto descs = Retrieve_Boot_Sectors(drive, std::move(starts), no_volumes);
  Check(descs != nullptr && descs->Count() <= static_cast<int>(values.size()));
  for (int v = 0; v < descs->Count(); ++v) {
    const TVolumeDesc& d = descs->Get(v);
    Check((d.Sector0 == 63 && d.FS == 16) || (d.Sector0 == 4300 && d.FS == 32) ||
          (d.Sector0 == 7500 && d.FS == 12));
    Check(!d.Get_Info2().empty());
  }
  for (int64_t sector : values) {
    const bool inside = descs->Get_Volume(sector) != nullptr;
    Check(inside != descs->Get_Region(sector).empty());
    Check(inside != descs->Get_Info(sector).empty());
  }
}

// The lists of a stream, joined, as a drive: the TList64 values are sector numbers, the TList2
// slots the contents of those sectors, 128 slots (512 bytes, little-endian) to a sector in the
// order of the numbers. A listed sector beyond the contents, and every sector not listed, reads
// as zeros; of a sector listed twice the first contents count. The drive ends after its largest
// listed sector.
class TListedDrive : public TLowLevelDrive {
 public:
  // Sector numbers looked at, at most, and the largest drive (2^40 sectors, 512 TiB).
  static constexpr int kMaxListed = 64;
  static constexpr int64_t kMaxSectors = int64_t{1} << 40;
  static constexpr int kSlotsPerSector = 128;

  TListedDrive(const TList64& Numbers, const TList2& Contents) {
    No = 0;
    for (int i = 0; i < Numbers.Count() && i < kMaxListed; ++i) {
      const int64_t sector = Numbers.GetInt64(i);
      if (sector < 0 || sector >= kMaxSectors) continue;
      fTotal = std::max(fTotal, sector + 1);
      const int first = i * kSlotsPerSector;
      if (first >= Contents.Count() || fSectors.count(sector) != 0) continue;
      std::array<uint8_t, 512> bytes{};
      for (int k = 0; k < kSlotsPerSector && first + k < Contents.Count(); ++k)
        Put_Le32(bytes.data() + 4 * k, Contents.Get(first + k));
      fSectors.emplace(sector, bytes);
    }
    Geo.Secs = fTotal;
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override { std::abort(); }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    Check(LBA >= 0 && Count >= 0 && LBA + Count <= fTotal);
    std::fill(Buf, Buf + static_cast<size_t>(Count) * 512, 0);
    for (auto it = fSectors.lower_bound(LBA); it != fSectors.end() && it->first < LBA + Count; ++it)
      std::copy(it->second.begin(), it->second.end(), Buf + (it->first - LBA) * 512);
    ErrCode = 0;
    return true;
  }
  bool _Write(int64_t, int32_t, const uint8_t*, uint16_t&) override { std::abort(); }
  int DriveKind() const override { return 2; }
  int64_t Total_Sectors() const override { return fTotal; }
  // The contents of a listed sector, or nullptr for one that reads as zeros.
  const std::array<uint8_t, 512>* Listed(int64_t Sector) const {
    const auto it = fSectors.find(Sector);
    return it == fSectors.end() ? nullptr : &it->second;
  }

 private:
  std::map<int64_t, std::array<uint8_t, 512>> fSectors;
  int64_t fTotal = 0;
};

// The person at the screen while a drive is shown: a table that cannot be read is skipped
// (Ignore), as one would to see the rest. The error dialog only opens for faults that are not
// the drive's or the parser's own: those are findings.
class TIgnoringInteraction : public THeadlessInteraction {
 public:
  int Message_Box(const TMessageRequest&) override { return mrIgnore; }
  int Error_Dialog(const TErrorDialogRequest&) override { std::abort(); }
};

class TInteractionScope {
 public:
  explicit TInteractionScope(TUserInteraction& interaction) { Set_User_Interaction(&interaction); }
  ~TInteractionScope() { Set_User_Interaction(nullptr); }
  TInteractionScope(const TInteractionScope&) = delete;
  TInteractionScope& operator=(const TInteractionScope&) = delete;
};

// What the window shows of a volume: its text, the region of every sector where one region
// gives way to the next, and the external explorer's parameters.
void Show_Volume(const TVolumeDescs& descs, const TVolumeDesc& d) {
  Check(d.FS == 12 || d.FS == 16 || d.FS == 32 || d.FS == 7);
  Check(d.Sector_To_Region(d.Sector0) == reg_BootRecord);
  Check(d.Sector_To_Region(d.Sector0 - 1) == reg_Invalid);
  Check(!d.Get_Info2().empty() && !d.Sector_To_Region_Info(d.Sector0).empty());
  for (int64_t sector :
       {d.Sector0 + 1, d.Fat1, d.Fat2, d.Fat2 + d.SecsInFat, d.RootDirSector, d.DataRegion,
        d.Cluster0 + 2 * d.ClusterSize, d.Last_Sector(), d.Last_Sector() + 1}) {
    for (int64_t s : {sector - 1, sector}) {
      if (s < d.Sector0) continue;
      Check(!d.Sector_To_Region_Info(s).empty());
      const TVolumeDesc* volume = descs.Get_Volume(s);
      Check((volume != nullptr) == !descs.Get_Region(s).empty());
    }
  }
  for (bool with_start : {false, true}) {
    try {
      Check(!d.Get_Fathomer_Param(with_start).empty());
    } catch (const ERangeError&) {
    }
  }
}

// The volumes Retrieve_Boot_Sectors finds on the drive at Starts: one per listed boot sector,
// built from that sector's contents.
std::unique_ptr<TVolumeDescs> Show_Found_Volumes(TListedDrive& drive,
                                                 std::unique_ptr<TList64> starts) {
  std::set<int64_t> listed;
  if (starts)
    for (int i = 0; i < starts->Count(); ++i) listed.insert(starts->GetInt64(i));
  const bool none = !starts || starts->Count() == 0;
  const int count = starts ? starts->Count() : 0;
  TDriveList no_volumes;
  auto descs = Retrieve_Boot_Sectors(drive, std::move(starts), no_volumes);
  if (!descs) return descs;
  Check(descs->Count() <= std::max(count, 1));
  for (int v = 0; v < descs->Count(); ++v) {
    const TVolumeDesc& d = descs->Get(v);
    // Without starts only sector 0 stands for the list.
    Check(none ? d.Sector0 == 0 : listed.count(d.Sector0) == 1);
    const auto* bytes = drive.Listed(d.Sector0);
    Check(bytes != nullptr && *bytes == d.OriginalBootSector);
    Show_Volume(*descs, d);
  }
  return descs;
}

// The partition overlay over a map of the drive, its bands as the mouse finds them, and what
// "Go to..." makes of every partition, volume and start.
void Show_Map(const TLowLevelDrive& drive, const TPartList* parts, const TVolumeDescs* descs,
              const TPbHdl::TShownMap& map) {
  TMapOverlayLayout layout;
  layout.Set_Drive(parts, descs);
  std::vector<TOverlayRect> rects;
  layout.Layout(map, rects);
  for (const TOverlayRect& r : rects)
    Check(r.X >= 0 && r.Y >= 0 && r.W > 0 && r.H > 0 && r.X + r.W <= map.W * map.Scale &&
          r.Y <= map.Rows * map.Scale);
  for (int64_t y = 0; y <= map.Rows * map.Scale; y += map.Scale) {
    const int band = layout.Band_At(map, 0, y);
    Check(band >= -1 && band < layout.Count());
  }
  const int64_t last = drive.Total_Sectors() - 1;
  for (int i = 0; parts && i < parts->Count(); ++i) {
    const TPartItem& item = *parts->Get_PartItem(i);
    const TGoToTarget to =
        Parse_Go_To("#" + std::to_string(item.PartitionNumber), parts, descs, last);
    Check(to.Ok == (item.PartitionNumber > 0) && (!to.Ok || to.Sector == item.StartSector));
    const TGoToTarget hex = Parse_Go_To(Format("0x%x", {item.StartSector}), parts, descs, last);
    Check(hex.Ok && hex.Sector == item.StartSector);
  }
  Check(!Parse_Go_To("#" + std::to_string(parts ? parts->Count() + 1 : 1), parts, descs, last).Ok);
  for (int v = 0; descs && v < descs->Count(); ++v) {
    const TVolumeDesc& d = descs->Get(v);
    (void)Parse_Go_To(d.DriveLetter, parts, descs, last);
    const TGoToTarget to =
        Parse_Go_To(std::to_string(d.Sector0 * 512 / 1024) + "K", parts, descs, last);
    Check(to.Ok == (d.Sector0 <= last) && (!to.Ok || to.Sector == d.Sector0 / 2 * 2));
  }
}

// The drive the lists describe, shown as the window shows a drive it selects.
void Show_Listed_Drive(const TList64& numbers, const TList2& contents) {
  TListedDrive drive(numbers, contents);
  const int64_t total = drive.Total_Sectors();
  if (total == 0) return;
  static TIgnoringInteraction interaction;
  const TInteractionScope scope(interaction);
  auto starts = drive.Get_Part_List_BootSectors();
  Check(starts != nullptr && starts->Count() == drive.Partition_Count());
  for (int i = 0; i < starts->Count(); ++i) {
    const TPartItem& item = *drive.Get_Partition(i);
    Check(item.StartSector == starts->GetInt64(i));
    Check(item.StartSector >= 0 && item.StartSector < total);
    (void)item.Info();
    (void)item.Part_Info();
    (void)item.Desc_Shortened();
    (void)item.Get_Capacity_AsString();
  }
  const int64_t first = starts->Count() > 0 ? starts->GetInt64(0) : 0;
  const auto descs = Show_Found_Volumes(drive, std::move(starts));
  const TPartList* parts = drive.Get_Part_List(true, false);
  // The whole drive in 64 points a row, and the first partition's start point by point.
  const int64_t step = std::max<int64_t>(1, (total + 4095) / 4096);
  Show_Map(drive, parts, descs.get(), {0, 64, (total / step + 63) / 64, 2, step, 0});
  Show_Map(drive, parts, descs.get(), {3, 16, 16, 1, 1, first});
  // The listed sectors themselves as partition starts, and no list at all.
  auto listed = std::make_unique<TList64>();
  for (int i = 0; i < numbers.Count() && i < TListedDrive::kMaxListed; ++i)
    listed->Add(numbers.GetInt64(i));
  Show_Found_Volumes(drive, std::move(listed));
  Show_Found_Volumes(drive, nullptr);
  (void)drive.Info_Details_QVX(false);
}

void Check_Stream_Round_Trip(const TList2& list) {
  TMemoryByteStream out;
  list.SaveToStream(out);
  TMemoryByteStream in(out.Data());
  const auto back = TList2::CreateFromStream(in);
  Check(back && Slots(*back) == Slots(list));
}

void Check_Stream_Round_Trip(const TList64& list) {
  TMemoryByteStream out;
  list.SaveToStream(out);
  TMemoryByteStream in(out.Data());
  TList64 back;
  back.LoadFromStream(in);
  Check(Slots(back) == Slots(list) && back.Arr64() == list.Arr64() &&
        back.Arr64Capacity() == list.Arr64Capacity());
}

// Pick chooses the XML encoding the list is written in: each costs a document written and
// parsed, too much to do all of them for every list.
void Use(TList2& list, size_t Pick) {
  Check_Stream_Round_Trip(list);
  const std::vector<uint32_t> slots = Slots(list);
  const char* encoding = kEncodings[Pick % std::size(kEncodings)];
  const auto back = TList2::CreateFromXmlText(list.ToXml(encoding, ","));
  Check(back && Slots(*back) == slots);
  (void)list.GetInfoItems(false, 20);
  (void)list.GetInfoItems(true, 3);
  (void)list.AllNativeIntAsString(";");
  (void)list.AllNativeIntAsHex(",");
  int idx = 0;
  if (!slots.empty()) {
    const uint32_t largest = list.LargestNativeUInt(idx);
    Check(largest == *std::max_element(slots.begin(), slots.end()) && list.Get(idx) == largest);
    const uint32_t smallest = list.SmallestNativeUInt(idx);
    Check(smallest == *std::min_element(slots.begin(), slots.end()) && list.Get(idx) == smallest);
    (void)list.LargestNativeInt(idx);
    (void)list.SmallestNativeInt(idx);
  }
  // Runs of equal neighbours become one slot.
  const auto unique = list.GetCloneWithoutDuplicates();
  std::vector<uint32_t> runs = slots;
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  Check(unique && Slots(*unique) == runs);
  const auto clone = list.GetClone();
  Check(clone && Slots(*clone) == slots);
  // The list as a bit array, as the bad-sector and selection maps keep one.
  try {
    const int bits = list.BitCount();
    for (int i = 0; i < bits && i < 4096; ++i) list.GetBit(i);
  } catch (const EListError&) {
  }
}

void Use(TList64& list, size_t Pick) {
  std::vector<int64_t> values;
  try {
    values = Values(list);
  } catch (const EListError&) {
    return;  // a handle outside the side array: the list refuses to be read
  }
  Check_Stream_Round_Trip(list);
  Show_Volumes(list);
  const char* encoding = kEncodings[Pick % std::size(kEncodings)];
  const auto back = TList64::CreateFromXmlText(list.ToXml(encoding, ";"));
  Check(back && Values(*back) == values && back->fSorted == list.fSorted);
  (void)list.GetInfoItems(false, 20);
  (void)list.GetInfoItems(true, 3);
  (void)list.AllInt64AsString(",", 50);
  (void)list.AllInt64AsHex(";");
  (void)list.DebugInfo();
  int idx = 0;
  if (!values.empty()) {
    Check(list.LargestInt64(idx) == *std::max_element(values.begin(), values.end()));
    Check(list.SmallestInt64(idx) == *std::min_element(values.begin(), values.end()));
  }
  const auto clone = list.GetClone();
  Check(clone && Values(*clone) == values);
  // Duplicates are removed from a sorted list only.
  const auto sorted = list.GetClone();
  sorted->Sort_By_Int64();
  const auto unique = sorted->GetCloneWithoutDuplicates();
  const std::set<int64_t> distinct(values.begin(), values.end());
  Check(unique && Values(*unique) == std::vector<int64_t>(distinct.begin(), distinct.end()));
  for (int64_t v : distinct) Check(unique->FindFirstInt64(v, idx) && unique->GetInt64(idx) == v);
  for (int perc : {0, 50, 100}) (void)unique->Median(perc, 0);
  // Appending a list to itself, then sorting the doubled list and removing the duplicates,
  // gives the same values as before.
  clone->AppendFrom(*clone);
  Check(clone->Count() == 2 * list.Count());
  clone->Sort_By_Int64_and_Remove_Duplicates();
  Check(Values(*clone) == Values(*unique));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    // A stream that cannot tell its size loads the same list as one that can.
    TUnsizedStream unknown(bytes);
    TList64 list;
    list.LoadFromStream(unknown);
    TMemoryByteStream known(bytes);
    TList64 same;
    same.LoadFromStream(known);
    Check(Slots(list) == Slots(same) && list.Arr64() == same.Arr64());
  } catch (const EReadError&) {
  }
  try {
    TMemoryByteStream whole(bytes);
    auto list = TList2::CreateFromStream(whole);
    Use(*list, size);
  } catch (const EReadError&) {
  } catch (const EListError&) {
  }
  // The lists one after the other, each appended to the first of its kind.
  TMemoryByteStream stream(bytes);
  std::unique_ptr<TList64> first64;
  std::unique_ptr<TList2> first2;
  try {
    for (int n = 0; n < kMaxLists; ++n) {
      if (n % 2 == 0) {
        auto list = TList64::CreateFromStream(stream);
        Use(*list, static_cast<size_t>(n / 2));
        if (!first64) {
          first64 = std::move(list);
          continue;
        }
        try {
          first64->AppendFrom(*list);
        } catch (const EListError&) {
        }
      } else {
        auto list = TList2::CreateFromStream(stream);
        Use(*list, static_cast<size_t>(n / 2 + 1));
        if (!first2) {
          first2 = std::move(list);
          continue;
        }
        first2->AppendFrom(*list);
      }
    }
  } catch (const EReadError&) {
  } catch (const EListError&) {
  }
  if (first64) Use(*first64, 4);
  if (first2) Use(*first2, 3);
  if (first64 && first2) {
    try {
      Show_Listed_Drive(*first64, *first2);
    } catch (const EListError&) {
    }
  }
  return 0;
}
