#include "drive/part_item.h"

#include <algorithm>
#include <regex>

#include "drive/low_level_drive.h"
#include "drive/partition_types.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

TPartItem::~TPartItem() {
  Remove_Mapping();
}

std::string TPartItem::Tlt() const {
  // Without a drive the numbers carry no marker.
  return Drive != nullptr ? Drive->Tlt() : "";
}

// --- texts ---

std::string TPartItem::Info_StartSector() const {
  return Format_Count(StartSector) + Tlt();
}

std::string TPartItem::Info_Sectors() const {
  return Format_Count(Sectors) + Tlt();
}

std::string TPartItem::Info() const {
  return Format("%s#%d sector %s (%s sectors)",
                {DriveLetter, PartitionNumber, Info_StartSector(), Info_Sectors()});
}

std::string TPartItem::Physical_Drive_Partition() const {
  if (Logical) return "???";
  // Partition number 0 marks unallocated space.
  if (PartitionNumber == 0) return Format("%s#FREE", {DriveLetter});
  return Format("%s#%d", {DriveLetter, PartitionNumber});
}

std::string TPartItem::Info2() const {
  return Logical ? DriveLetter : Physical_Drive_Partition();
}

std::string TPartItem::Part_Info() const {
  const size_t close = Desc.find(')');
  return close == std::string::npos ? Desc : Desc.substr(0, close + 1);
}

std::string TPartItem::Desc_Shortened() const {
  // The size closes every table entry's description ("466 GB", "1.82 TB", "1,024 B"); the
  // whole number goes, decimals and separators included.
  static const std::regex kSize(" *[0-9][0-9.,]* *[KMGTPEZY]?B$");
  // "Microsoft GPT partition data 466 GB" becomes "Microsoft GPT partition data", then "Microsoft
  // GPT part data"; a size not at the very end stays.
  std::string text = std::regex_replace(Desc, kSize, "");
  static constexpr std::string_view kLong = " GPT partition ";
  static constexpr std::string_view kShort = " GPT part ";
  for (size_t at = text.find(kLong); at != std::string::npos;
       at = text.find(kLong, at + kShort.size()))
    text.replace(at, kLong.size(), kShort);
  return text;
}

uint8_t TPartItem::Physical_Partition_Type() const {
  Assert(!Logical, "Physical_Partition_Type of a logical item", "part_item", __LINE__);
  return PartitionType;
}

std::string TPartItem::Physical_Partition_Type_AsString() const {
  return std::string(Extended ? "Ext. " : "") + Partition_Type_Name(PartitionType) + " (" +
         Int_To_Str(PartitionType) + ")";
}

std::string TPartItem::Get_Capacity_AsString() const {
  // 204,800 sectors are 104,857,600 bytes.
  return Format_Size(4, static_cast<double>(Sectors) * kDriveSectorSize);
}

// --- links ---

void TPartItem::Add_Mapping(TPartItem* Item) {
  Assert(Item != nullptr && Item != this, "Add_Mapping: no counterpart", "part_item", __LINE__);
  const auto links_to = [](const TPartItem& from, const TPartItem* to) {
    // An item whose list was never made links to nothing.
    return from.Mappings &&
           std::find(from.Mappings->begin(), from.Mappings->end(), to) != from.Mappings->end();
  };
  const auto check_logical = [&](const TPartItem& from, const TPartItem* to) {
    // A logical item may have one counterpart only; linking it again to that same one passes.
    if (from.Logical && from.Has_Mappings() && !links_to(from, to))
      Assertion_Failure("Logical partition item with a second mapping", "part_item", __LINE__);
  };
  // Both directions are checked before either list changes.
  check_logical(*this, Item);
  check_logical(*Item, this);
  const auto link = [&](TPartItem& from, TPartItem* to) {
    // Repeated links are skipped, so each side lists the other once.
    if (links_to(from, to)) return;
    if (!from.Mappings) from.Mappings = std::make_unique<std::vector<TPartItem*>>();
    from.Mappings->push_back(to);
  };
  link(*this, Item);
  link(*Item, this);
}

void TPartItem::Remove_Mapping() {
  if (!Mappings) return;
  // Taken first, so a counterpart that unlinks from us cannot change the list being walked.
  const std::unique_ptr<std::vector<TPartItem*>> own = std::move(Mappings);
  for (TPartItem* other : *own) {
    if (!other->Mappings) continue;
    auto& theirs = *other->Mappings;
    // Every occurrence of this item goes, not just the first.
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
  }
}

TPartItem* TPartItem::Get_Mapping(int Index) const {
  // Mapping_Count is 0 without a list, so this check also keeps a missing list from being read.
  if (Index < 0 || Index >= Mapping_Count())
    throw EListError(Format("Mapping index out of bounds (%d)", {Index}));
  return (*Mappings)[static_cast<size_t>(Index)];
}

bool TPartItem::Compare_To_DiskExtent(const TDiskExtent& DE) const {
  // The length may differ by less than the sector multiplier: with 8, a difference of up to 7
  // sectors still matches. Byte counts are divided down to whole 512-byte sectors.
  const int64_t multiplier = Drive != nullptr ? Drive->Get_Sector_Multiplier() : 1;
  const int64_t difference = DE.ExtentLength / kDriveSectorSize - Sectors;
  return VeldenDriveNumber == DE.DiskNumber + 128 &&
         StartSector == DE.StartingOffset / kDriveSectorSize &&
         (difference < 0 ? -difference : difference) < multiplier;
}

bool TPartItem::Compare_To_DeviceNumber(const TStorageDeviceNumber& SDN) const {
  // A negative partition number here accepts any partition of the matching disk.
  return SDN.DeviceType == TStorageDeviceNumber::kDiskType &&
         VeldenDriveNumber == static_cast<int64_t>(SDN.DeviceNumber) + 128 &&
         (PartitionNumber < 0 || PartitionNumber == SDN.PartitionNumber);
}

TLowLevelDrive* TPartItem::Physical_Mapped_LogicalDrive() const {
  Assert(!Logical, "Physical_Mapped_LogicalDrive of a logical item", "part_item", __LINE__);
  // An ambiguous item answers nullptr before the count is checked, so only ambiguous items may
  // hold several mappings.
  if (Ambigous) return nullptr;
  if (Mapping_Count() > 1)
    Assertion_Failure("Unambiguous partition item with several mappings", "part_item", __LINE__);
  if (Mapping_Count() != 1) return nullptr;
  return (*Mappings)[0]->Drive;
}

bool TPartItem::Physical_Might_Be_LogicalDrive(const TLowLevelDrive* LogDisk) const {
  if (!Mappings) return false;
  return std::any_of(Mappings->begin(), Mappings->end(),
                     [&](const TPartItem* m) { return m->Drive == LogDisk; });
}

std::string TPartItem::Info_Mappings() const {
  return Join_Mappings("", [](const TPartItem& m) { return m.Info(); });
}

std::string TPartItem::Info_Mappings2() const {
  // An asterisk marks each ambiguous item, this one and its counterparts alike.
  std::string text = std::string(Ambigous ? "*" : "") + Info2() + " =>";
  if (!Has_Mappings()) return text + " (none)";
  for (const TPartItem* m : *Mappings)
    text += " " + std::string(m->Ambigous ? "*" : "") + m->Info2();
  return text;
}

template <class F>
std::string TPartItem::Join_Mappings(const char* Separator, F Text) const {
  if (Ambigous) return "??";
  if (!Has_Mappings()) return "?";
  std::string text;
  for (size_t i = 0; i < Mappings->size(); ++i) {
    if (i > 0) text += Separator;
    text += Text(*(*Mappings)[i]);
  }
  return text;
}

std::string TPartItem::Mapped_Drive() const {
  return Join_Mappings("", [](const TPartItem& m) { return m.DriveLetter; });
}

std::string TPartItem::Mapped_PartitionNumber() const {
  return Join_Mappings("/", [](const TPartItem& m) { return Int_To_Str(m.PartitionNumber); });
}

std::string TPartItem::Mapped_StartSector() const {
  return Join_Mappings("/", [](const TPartItem& m) { return m.Info_StartSector(); });
}

std::string TPartItem::Mapped_Sectors() const {
  return Join_Mappings("/", [](const TPartItem& m) { return m.Info_Sectors(); });
}

std::string TPartItem::Mapped_Capacity() const {
  return Join_Mappings("/", [](const TPartItem& m) { return m.Get_Capacity_AsString(); });
}

}  // namespace quarvel
