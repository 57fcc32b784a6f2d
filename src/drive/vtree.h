// The overlay of a drive's virtual access mode: sectors written there are kept here, ordered by
// sector number, and reads serve them instead of the device's contents.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "drive/drive_types.h"

namespace quarvel {

struct TVTreeData {
  int64_t Sector = 0;
  std::array<uint8_t, kDriveSectorSize> Buffer{};
};

class TVTree {
 public:
  // The overlay lives in memory; past this many sectors a virtual write is refused.
  static constexpr int kMaxNodes = 10000;

  // The node of Sector, or nullptr.
  TVTreeData* Find_Sector(int64_t Sector);
  const TVTreeData* Find_Sector(int64_t Sector) const;
  // The node of Sector, made (zero-filled) when missing; raises ENotifyException (XR#553) when
  // that would exceed kMaxNodes.
  TVTreeData* Add(int64_t Sector);

  int Count() const { return static_cast<int>(fNodes.size()); }
  bool Is_Empty() const { return fNodes.empty(); }
  void Clear() { fNodes.clear(); }

  // Nodes with First <= Sector <= Last, ascending, for overlaying a read.
  template <class Visit>
  void For_Range(int64_t First, int64_t Last, Visit visit) const {
    for (auto it = fNodes.lower_bound(First); it != fNodes.end() && it->first <= Last; ++it)
      visit(it->second);
  }

 private:
  std::map<int64_t, TVTreeData> fNodes;
};

}  // namespace quarvel
