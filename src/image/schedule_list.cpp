/*
 * Holds schedule items in list order, where an earlier item takes precedence over a later one on
 * overlapping sectors. _Read splits a request into runs, each served by one item or zero-filled
 * where no item applies, and records which drive served the read. Check reports overlaps between
 * neighbouring items as warnings.
 */
#include "image/schedule_list.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_types.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace quarvel {

// An index outside the list gives nullptr, and PutSchedule ignores such an index.
TScheduleItem* TScheduleList::GetSchedule(int Index) const {
  return Index >= 0 && Index < Count() ? fItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TScheduleList::PutSchedule(int Index, std::unique_ptr<TScheduleItem> Item) {
  if (Index >= 0 && Index < Count()) fItems[static_cast<size_t>(Index)] = std::move(Item);
}

std::vector<std::string> TScheduleList::Overlap_Warnings() const {
  std::vector<std::string> warnings;
  // Each item is compared only with the one before it in list order. For example, 0-99 and 50-149
  // overlap, while 0-99 and 100-199 do not.
  for (size_t i = 1; i < fItems.size(); ++i) {
    const TScheduleItem& a = *fItems[i - 1];
    const TScheduleItem& b = *fItems[i];
    if (a.FromSec > b.ToSec || b.FromSec > a.ToSec) continue;
    warnings.push_back(
        Format("Overlapping ranges: %.0n-%.0n and %.0n-%.0n, first occurrence will be used",
               {static_cast<long long>(a.FromSec), static_cast<long long>(a.ToSec),
                static_cast<long long>(b.FromSec), static_cast<long long>(b.ToSec)}) +
        " (XR#677)");
  }
  return warnings;
}

void TScheduleList::Check() const {
  for (const std::string& warning : Overlap_Warnings())
    Show_Message(warning, TMsgDlgType::mtWarning, mbOK);
}

int64_t TScheduleList::Total_Sectors() const {
  int64_t total = 0;
  // The total is the largest end plus 1, so gaps count: items 0-99 and 200-299 give 300.
  for (const auto& item : fItems) total = std::max(total, item->ToSec + 1);
  return total;
}

TScheduleItem* TScheduleList::Get_Schedule(int64_t LBA) const {
  // The first item in list order that contains LBA wins.
  for (const auto& item : fItems)
    if (item->FromSec <= LBA && LBA <= item->ToSec) return item.get();
  return nullptr;
}

bool TScheduleList::_Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  TScheduleItem* first = Get_Schedule(LBA);
  // Set before reading; a loop item replaces it afterwards with the member drive it used.
  LastLLDrive = first ? first->LLDrive : nullptr;
  // Fast path, taken when one item covers the whole request.
  if (first && first->ToSec >= LBA + Cnt - 1) {
    const bool ok = first->_Read(LBA, Cnt, Buf, ErrCode);
    if (first->SchLoop) LastLLDrive = first->Last_Drive();
    return ok;
  }
  // Runs of sectors served by one item (or by none): a run ends where its item ends or where an
  // earlier item in list order, which takes precedence, begins.
  int64_t lba = LBA;
  int32_t left = Cnt;
  // Example: item A (0-based index 0) covers 100-199 and item B covers 0-299, and 90..109 is read.
  // Sector 90 falls to B, but A begins at 100, so the first run is 90..99 from B and the second is
  // 100..109 from A.
  while (left > 0) {
    TScheduleItem* item = Get_Schedule(lba);
    int64_t end = lba + left - 1;
    if (item) end = std::min(end, item->ToSec);
    for (const auto& other : fItems) {
      if (other.get() == item) break;
      // Only items earlier in the list can cut a run short. With no item found, every item is
      // checked, so a gap ends where the next item begins.
      if (other->FromSec > lba && other->FromSec <= end) end = other->FromSec - 1;
    }
    const int32_t n = static_cast<int32_t>(end - lba + 1);
    if (item) {
      if (!item->_Read(lba, n, Buf, ErrCode)) return false;
    } else {
      // Sectors that no item covers read as zeros.
      std::memset(Buf, 0, static_cast<size_t>(n) * kDriveSectorSize);
    }
    Buf += static_cast<size_t>(n) * kDriveSectorSize;
    lba += n;
    left -= n;
  }
  return true;
}

}  // namespace quarvel
