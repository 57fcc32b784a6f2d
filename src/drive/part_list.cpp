/*
 * Keeps a drive's partition items as owned pointers in one vector, checks each index before use,
 * and renders the list as the partitions section of detail text. Add_PartItem builds items,
 * numbering them from the list's size and hashing their first sector; Insert, Put_PartItem and
 * Truncate leave numbering alone.
 */
#include "drive/part_list.h"

#include <cstring>

#include "drive/sector_digest.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/info_markup.h"
#include "foundation/text_format.h"

namespace quarvel {

// Index is valid from 0 through Limit inclusive. Callers pass Count() - 1 to address an existing
// item and Count() where one past the end is allowed, so on an empty list every Get or Put throws.
void TPartList::Check_Index(int Index, int Limit) const {
  if (Index < 0 || Index > Limit)
    throw EListError(Format("Partition list index out of bounds (%d)", {Index}));
}

TPartItem* TPartList::Get_PartItem(int Index) const {
  Check_Index(Index, Count() - 1);
  return fItems[static_cast<size_t>(Index)].get();
}

void TPartList::Put_PartItem(int Index, std::unique_ptr<TPartItem> Item) {
  Check_Index(Index, Count() - 1);
  fItems[static_cast<size_t>(Index)] = std::move(Item);
}

void TPartList::Insert(int Index, std::unique_ptr<TPartItem> Item) {
  Check_Index(Index, Count());
  fItems.insert(fItems.begin() + Index, std::move(Item));
}

void TPartList::Truncate(int NewCount) {
  Check_Index(NewCount, Count());
  // NewCount may not exceed Count(), so resize only shrinks the vector, destroying the items past
  // NewCount.
  fItems.resize(static_cast<size_t>(NewCount));
}

TPartItem* TPartList::Add_PartItem(bool Logical, bool Bootable, uint8_t PartitionType,
                                   int64_t StartSector, int64_t Sectors, bool Extended,
                                   const uint8_t* OriginalBootSector, TLowLevelDrive* Drive,
                                   int32_t VeldenDriveNumber, const std::string& DriveLetter,
                                   const std::string& Desc, const std::string& GUID) {
  auto item = std::make_unique<TPartItem>();
  item->Logical = Logical;
  item->Bootable = Bootable;
  item->PartitionType = PartitionType;
  item->StartSector = StartSector;
  item->Sectors = Sectors;
  item->Extended = Extended;
  // Numbered before the push, so the first item added to an empty list gets 1.
  item->PartitionNumber = Count() + 1;
  item->GUID = GUID;
  // OriginalBootSector must point at kDriveSectorSize readable bytes; the item keeps its own copy.
  std::memcpy(item->OriginalBootSector.data(), OriginalBootSector, kDriveSectorSize);
  item->Md5Hash = Md5_Hex(item->OriginalBootSector.data(), kDriveSectorSize);
  item->VeldenDriveNumber = VeldenDriveNumber;
  item->DriveLetter = DriveLetter;
  item->Desc = Desc;
  item->Drive = Drive;
  fItems.push_back(std::move(item));
  // The list keeps ownership; the pointer stays valid until that item is replaced or truncated
  // away.
  return fItems.back().get();
}

std::string TPartList::Info_Details_QVX(bool Html, const std::string& Tlt) const {
  const std::string br = Html ? "<br>" : "\r\n";
  std::string text =
      "<isep>" + std::string(Html ? "<u>" : "") + "Partitions:" + std::string(Html ? "</u>" : "");
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TPartItem& item = *fItems[i];
    text += br;
    // The first item opens one <tab> that the check after the loop closes, so an empty list yields
    // only the heading.
    if (i == 0) text += "<tab>";
    // Entries below the master table sit further in, under the entry that leads to them.
    text +=
        Indent_Tag(item.Extended ? 20 : 10) + Format("%s%s", {item.Bootable ? "*" : "", item.Desc});
    TDetailTable rows;
    Add_Table_Row(rows, {"Sector:", Format_Count(item.StartSector) + Tlt + " (" +
                                        Format_Count(item.Sectors) + Tlt + ")"});
    Add_Table_Row(rows, {"Mapping:", item.Info_Mappings2()});
    Add_Table_Row(rows, {"Hash:", item.Md5Hash});
    text += br + "<tab>" + Layout_Table(Html, "Segoe UI", 10, rows, 40, 2, 10) + "</tab>";
  }
  if (!fItems.empty()) text += "</tab>";
  return text;
}

}  // namespace quarvel
