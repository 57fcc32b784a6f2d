// The schedule of a virtual image: its items in document order; the first item holding a
// sector serves it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/schedule_item.h"

namespace quarvel {

class TScheduleList {
 public:
  void Add(std::unique_ptr<TScheduleItem> Item) { fItems.push_back(std::move(Item)); }
  int Count() const { return static_cast<int>(fItems.size()); }
  TScheduleItem* GetSchedule(int Index) const;
  void PutSchedule(int Index, std::unique_ptr<TScheduleItem> Item);

  // Warns (XR#677) about each pair of neighbours whose ranges overlap.
  void Check() const;
  // The texts of those warnings.
  std::vector<std::string> Overlap_Warnings() const;
  // The largest ToSec + 1 (0 without items).
  int64_t Total_Sectors() const;
  // The first item in list order holding LBA, or nullptr.
  TScheduleItem* Get_Schedule(int64_t LBA) const;
  // Sectors in no item read as zeros.
  bool _Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode);

  TLowLevelDrive* LastLLDrive = nullptr;

 private:
  std::vector<std::unique_ptr<TScheduleItem>> fItems;
};

}  // namespace quarvel
