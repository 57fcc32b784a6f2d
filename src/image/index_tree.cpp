/*
 * Maps chunk numbers to their index entries in a chunked image. At level l, chunk n's path takes
 * entry n / 63^l and carries the remainder down one level. Open_Top sets the level count that
 * every lookup starts from. Levels and Addresses keep one sector per level, and Load_Level writes
 * back a changed sector before reading another in its place. Growth appends sectors at the end of
 * the file, and a new top is reported to the squeezed stream through Set_Top_Sector.
 */
#include "image/index_tree.h"

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "image/big_file_stream.h"
#include "image/squeezed_root.h"
#include "image/squeezed_stream.h"

namespace quarvel {

int64_t Power_Of_63(int32_t l) {
  int64_t p = 1;
  // The largest value needed, 63^6 = 62,523,502,209, fits in int64.
  for (int32_t i = 0; i < l; ++i) p *= TIndexSector::kItems;
  return p;
}

TIndexTree::TIndexTree(TSqueezedStream& ASqueezedStream) : SqueezedStream(ASqueezedStream) {
  for (int64_t& a : Addresses) a = -1;
}

void TIndexTree::Open_Top(int64_t Address) {
  TIndexSector top;
  Read_Index(Address, top);
  // Levels holds six sectors, so a top level of 6 or more is refused.
  if (top.Get_Level() >= kMaxLevels)
    throw EStreamError(
        Format("TIndexTree: top sector level %d exceeds the maximum of %d "
               "(Address: %d)",
               {top.Get_Level(), kMaxLevels - 1, Address}));
  // A top sector of level 2 gives 3 levels, which can address 63^3 = 250,047 chunks.
  fLevelCount = top.Get_Level() + 1;
  Levels[fLevelCount - 1] = top;
  Addresses[fLevelCount - 1] = Address;
}

int64_t TIndexTree::Chunk_Capacity() const {
  return Power_Of_63(fLevelCount);
}

void TIndexTree::Read_Index(int64_t Adr, TIndexSector& IndexSector) {
  TStream64& file = SqueezedStream.Stream64();
  uint8_t bytes[TIndexSector::kSize];
  // The root is no index sector, and a sector must lie wholly inside the file.
  const bool inside = Adr >= TSqueezedRoot::kSize && Adr <= file.Size64() - TIndexSector::kSize;
  if (!inside || file.Seek64(Adr, 0) != Adr || file.Read(bytes, sizeof bytes) != sizeof bytes)
    throw EReadError(Format("TIndexTree.Read_Index: fail (Address: %d)", {Adr}));
  IndexSector.Decode(bytes);
}

void TIndexTree::Write_Index(int64_t Adr, TIndexSector& IndexSector) {
  TStream64& file = SqueezedStream.Stream64();
  IndexSector.Set_Dirty(false);
  uint8_t bytes[TIndexSector::kSize];
  IndexSector.Encode(bytes);
  if (file.Seek64(Adr, 0) != Adr || file.Write(bytes, sizeof bytes) != sizeof bytes)
    throw EWriteError(Format("TIndexTree.Write_Index: fail (Address: %d)", {Adr}));
}

int64_t TIndexTree::Append_Index(TIndexSector& IndexSector) {
  // The new sector's offset is the file's current size, read before it is written.
  const int64_t end = SqueezedStream.Stream64().Size64();
  Write_Index(end, IndexSector);
  return end;
}

void TIndexTree::Load_Level(int32_t Lev, int64_t Address) {
  // A sector already in memory costs no I/O, even if it has unsaved changes.
  if (Addresses[Lev] == Address) return;
  Flush_Level(Lev);
  // Marking the level empty before the read means that if the read or level check throws, the old
  // sector is neither written back later nor taken as the one at Address.
  Addresses[Lev] = -1;
  TIndexSector sector;
  Read_Index(Address, sector);
  if (sector.Get_Level() != Lev)
    throw EReadError(
        Format("TIndexTree.Load_Level: the sector at address %d has level %d "
               "where level %d belongs",
               {Address, sector.Get_Level(), Lev}));
  Levels[Lev] = sector;
  Addresses[Lev] = Address;
}

void TIndexTree::Flush_Level(int32_t Lev) {
  if (Addresses[Lev] >= 0 && Levels[Lev].Is_Dirty()) Write_Index(Addresses[Lev], Levels[Lev]);
}

void TIndexTree::FlushAll() {
  for (int32_t l = 0; l < fLevelCount; ++l) Flush_Level(l);
}

int32_t TIndexTree::Item_Index(int64_t& n, int32_t l, const char* Operation) {
  // With 3 levels and n = 5000: level 2 has span 3969, giving entry 1 and rest 1031; level 1 has
  // span 63, giving entry 16 and rest 23; level 0 gives entry 23.
  const int64_t span = Power_Of_63(l);
  const int64_t i = n / span;
  if (i >= TIndexSector::kItems)
    throw ENotifyException(
        Format("TIndexTree.%s: Requested Item (%d) exceeds tree (%d)", {Operation, n, span}));
  n %= span;
  return static_cast<int32_t>(i);
}

TIndexItem TIndexTree::Get_Index_Item(int64_t n) {
  // Chunks past the tree's capacity read as never stored.
  if (n < 0 || n >= Chunk_Capacity()) return {};
  int64_t address = Addresses[fLevelCount - 1];
  for (int32_t l = fLevelCount - 1;; --l) {
    Load_Level(l, address);
    const TIndexItem item = Levels[l].Get_Item(Item_Index(n, l, "Get_Index_Item"));
    if (l == 0) return item;
    // A subtree that was never created means the chunk was never stored.
    if (item.Address == 0) return {};
    address = static_cast<int64_t>(item.Address);
  }
}

void TIndexTree::Set_Index_Item(int64_t n, const TIndexItem& IndexItem) {
  Assert(n >= 0, "TIndexTree.Set_Index_Item: negative chunk number", "index_tree", __LINE__);
  while (n >= Chunk_Capacity()) Increase_Levels();
  int64_t address = Addresses[fLevelCount - 1];
  for (int32_t l = fLevelCount - 1;; --l) {
    Load_Level(l, address);
    const int32_t i = Item_Index(n, l, "Set_Index_Item");
    if (l == 0) {
      Levels[0].Set_Item(i, IndexItem);
      return;
    }
    TIndexItem child = Levels[l].Get_Item(i);
    if (child.Address == 0) {
      TIndexSector fresh;
      fresh.Init(static_cast<uint8_t>(l - 1));
      // The new child is appended empty, one level down, and its entry records the sector length.
      child = {static_cast<uint64_t>(Append_Index(fresh)), 0, TIndexSector::kSize};
      Levels[l].Set_Item(i, child);
    }
    address = static_cast<int64_t>(child.Address);
  }
}

void TIndexTree::Increase_Levels() {
  if (fLevelCount >= kMaxLevels)
    throw ENotifyException("TIndexTree.Incrase_Levels: exceeding max. level count (6)");
  TIndexSector top;
  top.Init(static_cast<uint8_t>(fLevelCount));
  // The old top becomes entry 0 of the new top, because every chunk the old tree held falls in the
  // new top's first entry.
  top.Set_Item(0, {static_cast<uint64_t>(Addresses[fLevelCount - 1]), 0, TIndexSector::kSize});
  const int64_t address = Append_Index(top);
  Levels[fLevelCount] = top;
  Addresses[fLevelCount] = address;
  ++fLevelCount;
  // The new top is appended as a whole sector, and the squeezed stream receives its address.
  SqueezedStream.Set_Top_Sector(address);
}

}  // namespace quarvel
