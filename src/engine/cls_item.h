// TClsItem: one block of the value cache, the cells of a run of consecutive sectors of one view.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quarvel {

class TQvdReader;
class TQvdWriter;

class TClsItem {
 public:
  // Cells per block; the cache only makes blocks of this size, and the data file holds no other.
  static constexpr int32_t kBlockEntries = 1000000;

  // AnEntryCount cells, all 0 (not computed). The memory comes zeroed from the system, so a
  // block costs physical pages only where cells are stored.
  explicit TClsItem(int32_t AnEntryCount);
  // A block record of the data file: the entry count as an integer item, then the cells. A
  // count other than kBlockEntries is refused (EReadError "Invalid block size %d in data file"),
  // and one the rest of the file cannot hold fails before anything is allocated.
  static std::unique_ptr<TClsItem> Load(TQvdReader& Reader);
  void Write(TQvdWriter& Writer) const;

  // Plain cell access; the index must lie inside the block.
  uint8_t Get_Entry(int32_t Idx) const { return fData.get()[Idx]; }
  void Put_Entry(int32_t Idx, uint8_t b) { fData.get()[Idx] = b; }
  int32_t EntryCount() const { return fEntryCount; }
  const uint8_t* Data() const { return fData.get(); }
  uint8_t* Cells() { return fData.get(); }

 private:
  struct TFree {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, TFree> fData;
  int32_t fEntryCount;
};

}  // namespace quarvel
