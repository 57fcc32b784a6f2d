// TVolumeDescs: the volume descriptions of one drive, in the order their boot sectors were
// handed in. The list owns them. It answers the map's two hover texts for a sector: which
// volume (Get_Info) and which region of it (Get_Region).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/volume_desc.h"

namespace quarvel {

class TVolumeDescs {
 public:
  TVolumeDescs() = default;
  TVolumeDescs(const TVolumeDescs&) = delete;
  TVolumeDescs& operator=(const TVolumeDescs&) = delete;

  int Add(std::unique_ptr<TVolumeDesc> Item);
  int Count() const { return static_cast<int>(fItems.size()); }
  // EListError for an index outside the list.
  const TVolumeDesc& Get(int Index) const;

  // The first description, in list order, whose sectors include Sector; nullptr when none.
  const TVolumeDesc* Get_Volume(int64_t Sector) const;
  // Get_Info2 of that volume, or "".
  std::string Get_Info(int64_t Sector) const;
  // Sector_To_Region_Info of that volume, or "".
  std::string Get_Region(int64_t Sector) const;

 private:
  std::vector<std::unique_ptr<TVolumeDesc>> fItems;
};

// The same three for a window that may not have a list yet (nullptr): no volume, empty texts.
const TVolumeDesc* Get_Volume(const TVolumeDescs* Descs, int64_t Sector);
std::string Get_Info(const TVolumeDescs* Descs, int64_t Sector);
std::string Get_Region(const TVolumeDescs* Descs, int64_t Sector);

}  // namespace quarvel
