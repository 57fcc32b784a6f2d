// TClsCache: the cell of every sector evaluated so far, per view, so that the map reads and
// evaluates a sector at most once per view. Sparse: memory is taken in blocks of 1,000,000
// cells, only where something was stored. The whole cache can be kept in a data file and read
// back.
//
// Cells are addressed by view and by sector number relative to the start of the drive's window.
// A cell of 0 means "not computed"; computed cells are 1..255.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cls_item.h"
#include "foundation/output_file.h"

namespace quarvel {

class TClsCache {
 public:
  // The version text the view data source writes into every data file.
  static constexpr const char* kVersionString = "Velden's Quarvel Data, V1\r\n";

  TClsCache() = default;
  ~TClsCache() = default;
  TClsCache(const TClsCache&) = delete;
  TClsCache& operator=(const TClsCache&) = delete;

  // The stored cell, or 0 when nothing is stored there (also for a negative index or view).
  uint8_t Get_Item(int64_t Index, int RecNo) const {
    if (!ListL3 || RecNo < 0 || static_cast<size_t>(RecNo) >= ListL3->size() || Index < 0) return 0;
    const TViewList* view = (*ListL3)[static_cast<size_t>(RecNo)].get();
    if (!view) return 0;
    const uint64_t b = static_cast<uint64_t>(Index) / TClsItem::kBlockEntries;
    if (b >= view->size()) return 0;
    const TClsItem* block = (*view)[b].get();
    if (!block) return 0;
    return block->Get_Entry(
        static_cast<int32_t>(static_cast<uint64_t>(Index) % TClsItem::kBlockEntries));
  }
  // Stores a cell, creating the view list and the block on the way. ERangeError for a negative
  // index or view, or an index whose block number does not fit a signed 32-bit integer.
  void Put_Item(int64_t Index, int RecNo, uint8_t Value);
  // Frees everything; the cache is empty afterwards.
  void Clear() { ListL3.reset(); }

  // Writes the data file through the output guard, which refuses devices, FIFOs, folders and
  // the Protected files; nothing at all (not even an empty file) when the cache is empty.
  void Save_Data(const std::string& FileName, const std::string& VersionString,
                 const std::string& DriveString, const TProtectedFiles& Protected) const;
  // Empties the cache and the two texts, then reads the header texts and, unless SneekOnly, the
  // cells. Errors propagate; whatever was read before one stays in the cache.
  void Load_Data(const std::string& FileName, bool SneekOnly, std::string& VersionString,
                 std::string& DriveString);

  // Nothing stored and nothing loaded since the last Clear.
  bool Is_Empty() const { return !ListL3; }
  // Entries of the view list (null ones and trailing ones included).
  int View_Count() const { return ListL3 ? static_cast<int>(ListL3->size()) : 0; }
  // Whether view RecNo has a list, how many block entries it has, and whether block b exists.
  bool Has_View(int RecNo) const;
  int Block_Count(int RecNo) const;
  bool Has_Block(int RecNo, int b) const;
  // The cells of block b of view RecNo (kBlockEntries of them), nullptr when the block is not
  // there: a walk over many sectors reads them without a lookup per cell.
  const uint8_t* Block_Cells(int RecNo, int64_t b) const {
    const TViewList* view = View(RecNo);
    if (!view || b < 0 || static_cast<uint64_t>(b) >= view->size()) return nullptr;
    const TClsItem* block = (*view)[static_cast<size_t>(b)].get();
    return block ? block->Data() : nullptr;
  }
  // Bytes taken by the blocks' cells.
  int64_t Allocated_Bytes() const;

  // The lists of a cache as they stand: whether it has a view list, how many entries it has, and
  // for each view entry how many block entries (-1 for a null view).
  struct TShape {
    bool HasViews = false;
    std::vector<int64_t> Blocks;
  };
  TShape Shape() const;
  // The cells of block b of view RecNo, made (zeroed, with the lists on the way) when missing;
  // Created says whether it was. Lets a run that stores from several threads prepare every
  // block first and then store into the cells without touching a list.
  uint8_t* Reserve_Block(int RecNo, int64_t b, bool& Created);
  // Frees block b of view RecNo (a reserved block nothing was stored in).
  void Drop_Block(int RecNo, int64_t b);
  // After blocks were reserved and the unused ones dropped: the lists lose the trailing null
  // entries, view lists without a block and the view list itself that were not there in Before,
  // so the cache looks as if only the cells stored since had been put one by one.
  void Restore_Shape(const TShape& Before);

 private:
  using TViewList = std::vector<std::unique_ptr<TClsItem>>;
  const TViewList* View(int RecNo) const;

  // Absent while the cache is empty; entry v is view v's block list or null.
  std::unique_ptr<std::vector<std::unique_ptr<TViewList>>> ListL3;
};

}  // namespace quarvel
