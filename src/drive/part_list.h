// TPartList: a drive's partitions in discovery order. The list owns its items; freeing the list
// frees them (and so unlinks them from the items of other drives).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drive/part_item.h"

namespace quarvel {

class TPartList {
 public:
  TPartList() = default;
  TPartList(const TPartList&) = delete;
  TPartList& operator=(const TPartList&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  // EListError for an index outside the list.
  TPartItem* Get_PartItem(int Index) const;
  // Replaces (and frees) the item at Index.
  void Put_PartItem(int Index, std::unique_ptr<TPartItem> Item);
  // Inserts before Index (Count appends); the list's numbering is left to the caller.
  void Insert(int Index, std::unique_ptr<TPartItem> Item);
  // Frees the items from Index on.
  void Truncate(int NewCount);

  // A new item numbered Count + 1 whose Md5Hash is that of OriginalBootSector (512 bytes).
  TPartItem* Add_PartItem(bool Logical, bool Bootable, uint8_t PartitionType, int64_t StartSector,
                          int64_t Sectors, bool Extended, const uint8_t* OriginalBootSector,
                          TLowLevelDrive* Drive, int32_t VeldenDriveNumber,
                          const std::string& DriveLetter, const std::string& Desc,
                          const std::string& GUID);

  // The "Partitions:" section of a drive's detail text: per item its description, then start,
  // length, mapping and hash. Tlt marks sector counts of large-sector drives.
  std::string Info_Details_QVX(bool Html, const std::string& Tlt) const;

 private:
  void Check_Index(int Index, int Limit) const;

  std::vector<std::unique_ptr<TPartItem>> fItems;
};

}  // namespace quarvel
