/*
 * Stores cells in two levels of owned vectors: ListL3 holds one block list per view, each block
 * list holds TClsItem blocks of kBlockEntries cells, and any entry may be null. Put_Item goes
 * through Reserve_Block, which grows both lists as needed. Save_Data and Load_Data walk the same
 * nesting, with a boolean before each view and block so that null entries keep their positions.
 * Shape, then Reserve_Block and Drop_Block, then Restore_Shape bracket a bulk run so that only the
 * lists it needed remain.
 */
#include "engine/cls_cache.h"

#include <algorithm>
#include <limits>

#include "engine/qvd_stream.h"
#include "foundation/exceptions.h"

namespace quarvel {

void TClsCache::Put_Item(int64_t Index, int RecNo, uint8_t Value) {
  if (Index < 0) throw ERangeError("Range check error");
  bool created = false;
  // Index 2,500,000 lands in block 2, cell 500,000.
  Reserve_Block(RecNo, Index / TClsItem::kBlockEntries, created)[Index % TClsItem::kBlockEntries] =
      Value;
}

void TClsCache::Save_Data(const std::string& FileName, const std::string& VersionString,
                          const std::string& DriveString, const TProtectedFiles& Protected) const {
  // The writer is never constructed here, so an empty cache creates no file at all.
  if (!ListL3) return;
  TQvdWriter writer(FileName, Protected);
  writer.Write_String(VersionString);
  writer.Write_String(DriveString);
  writer.Write_String("\x1A");
  writer.Write_List_Begin();
  for (const auto& view : *ListL3) {
    // A null view is written as a single false, so the views after it keep their numbers when the
    // file is read back.
    writer.Write_Boolean(view != nullptr);
    if (!view) continue;
    writer.Write_List_Begin();
    for (const auto& block : *view) {
      writer.Write_Boolean(block != nullptr);
      if (block) block->Write(writer);
    }
    writer.Write_List_End();
  }
  writer.Write_List_End();
  writer.Close();
}

void TClsCache::Load_Data(const std::string& FileName, bool SneekOnly, std::string& VersionString,
                          std::string& DriveString) {
  VersionString.clear();
  DriveString.clear();
  Clear();
  TQvdReader reader(FileName);
  VersionString = reader.Read_String();
  DriveString = reader.Read_String();
  reader.Read_String();  // the end-of-text marker
  // The cache stays empty: Clear ran and ListL3 is not created.
  if (SneekOnly) return;
  reader.Read_List_Begin();
  ListL3 = std::make_unique<std::vector<std::unique_ptr<TViewList>>>();
  // Every entry takes at least one byte of the file, so the lists cannot outgrow it.
  while (!reader.End_Of_List()) {
    // The entry is appended before the flag is read, so an absent view still takes its index.
    auto& view = ListL3->emplace_back();
    if (!reader.Read_Boolean()) continue;
    view = std::make_unique<TViewList>();
    reader.Read_List_Begin();
    while (!reader.End_Of_List()) {
      auto& block = view->emplace_back();
      // A failing block load leaves a null entry and the views read so far in the cache.
      if (reader.Read_Boolean()) block = TClsItem::Load(reader);
    }
  }
}

bool TClsCache::Has_View(int RecNo) const {
  return View(RecNo) != nullptr;
}

int TClsCache::Block_Count(int RecNo) const {
  const TViewList* view = View(RecNo);
  return view ? static_cast<int>(view->size()) : 0;
}

bool TClsCache::Has_Block(int RecNo, int b) const {
  const TViewList* view = View(RecNo);
  return view && b >= 0 && static_cast<size_t>(b) < view->size() &&
         (*view)[static_cast<size_t>(b)] != nullptr;
}

int64_t TClsCache::Allocated_Bytes() const {
  int64_t bytes = 0;
  if (!ListL3) return 0;
  for (const auto& view : *ListL3)
    if (view)
      for (const auto& block : *view)
        if (block) bytes += block->EntryCount();
  return bytes;
}

TClsCache::TShape TClsCache::Shape() const {
  TShape shape;
  shape.HasViews = ListL3 != nullptr;
  if (ListL3)
    for (const auto& view : *ListL3)
      shape.Blocks.push_back(view ? static_cast<int64_t>(view->size()) : -1);
  return shape;
}

uint8_t* TClsCache::Reserve_Block(int RecNo, int64_t b, bool& Created) {
  if (RecNo < 0 || b < 0 || b > std::numeric_limits<int32_t>::max())
    throw ERangeError("Range check error");
  if (!ListL3) ListL3 = std::make_unique<std::vector<std::unique_ptr<TViewList>>>();
  auto& views = *ListL3;
  // Growing fills the gap with nulls: RecNo 3 on an empty list gives four entries, the first three
  // null.
  if (static_cast<size_t>(RecNo) >= views.size()) views.resize(static_cast<size_t>(RecNo) + 1);
  auto& view = views[static_cast<size_t>(RecNo)];
  if (!view) view = std::make_unique<TViewList>();
  if (static_cast<size_t>(b) >= view->size()) view->resize(static_cast<size_t>(b) + 1);
  auto& block = (*view)[static_cast<size_t>(b)];
  // This is read before the block is made, so it tells whether this call created it.
  Created = !block;
  if (!block) block = std::make_unique<TClsItem>(TClsItem::kBlockEntries);
  return block->Cells();
}

void TClsCache::Drop_Block(int RecNo, int64_t b) {
  // Out-of-range arguments are ignored. The entry is only reset and the list keeps its length;
  // Restore_Shape trims it.
  if (!ListL3 || RecNo < 0 || static_cast<size_t>(RecNo) >= ListL3->size() || b < 0) return;
  auto& view = (*ListL3)[static_cast<size_t>(RecNo)];
  if (view && static_cast<size_t>(b) < view->size()) (*view)[static_cast<size_t>(b)].reset();
}

void TClsCache::Restore_Shape(const TShape& Before) {
  if (!ListL3) return;
  auto& views = *ListL3;
  for (size_t v = 0; v < views.size(); ++v) {
    auto& view = views[v];
    if (!view) continue;
    // Views past Before's list were absent before the run and count as -1.
    const int64_t had = v < Before.Blocks.size() ? Before.Blocks[v] : -1;
    const size_t keep = static_cast<size_t>(std::max<int64_t>(had, 0));
    while (view->size() > keep && !view->back()) view->pop_back();
    // A view is removed only when it was absent before and has no block left.
    if (had < 0 && view->empty()) view.reset();
  }
  const size_t keep_views = Before.HasViews ? Before.Blocks.size() : 0;
  while (views.size() > keep_views && !views.back()) views.pop_back();
  // The whole list goes only when there was none before and no view remains.
  if (!Before.HasViews && views.empty()) ListL3.reset();
}

const TClsCache::TViewList* TClsCache::View(int RecNo) const {
  if (!ListL3 || RecNo < 0 || static_cast<size_t>(RecNo) >= ListL3->size()) return nullptr;
  return (*ListL3)[static_cast<size_t>(RecNo)].get();
}

}  // namespace quarvel
