/*
 * Keeps the owned descriptions of one drive in a vector and answers sector lookups by a linear
 * scan. Get_Info and Get_Region both go through Get_Volume, and the free functions add a nullptr
 * guard for windows that have no list.
 */
#include "fs/volume_descs.h"

#include "foundation/slot_list.h"

namespace quarvel {

int TVolumeDescs::Add(std::unique_ptr<TVolumeDesc> Item) {
  fItems.push_back(std::move(Item));
  // Returns the new item's index, which is the last one because items are always appended at the
  // end.
  return Count() - 1;
}

const TVolumeDesc& TVolumeDescs::Get(int Index) const {
  if (Index < 0 || Index >= Count()) List_Error("List index out of bounds (%d)", Index);
  return *fItems[static_cast<size_t>(Index)];
}

const TVolumeDesc* TVolumeDescs::Get_Volume(int64_t Sector) const {
  for (const auto& item : fItems)
    if (item->Sector0 <= Sector && Sector <= item->Last_Sector()) return item.get();
  return nullptr;
}

std::string TVolumeDescs::Get_Info(int64_t Sector) const {
  const TVolumeDesc* volume = Get_Volume(Sector);
  return volume ? volume->Get_Info2() : std::string();
}

std::string TVolumeDescs::Get_Region(int64_t Sector) const {
  const TVolumeDesc* volume = Get_Volume(Sector);
  return volume ? volume->Sector_To_Region_Info(Sector) : std::string();
}

const TVolumeDesc* Get_Volume(const TVolumeDescs* Descs, int64_t Sector) {
  return Descs ? Descs->Get_Volume(Sector) : nullptr;
}

std::string Get_Info(const TVolumeDescs* Descs, int64_t Sector) {
  return Descs ? Descs->Get_Info(Sector) : std::string();
}

std::string Get_Region(const TVolumeDescs* Descs, int64_t Sector) {
  return Descs ? Descs->Get_Region(Sector) : std::string();
}

}  // namespace quarvel
