// The index tree of a chunked image: sectors of 63 entries, leaves (level 0) describing chunks
// and upper levels pointing to the sectors one level down; at most six levels. The sectors on
// the path of the last lookup stay in memory, one per level, and are written back when another
// sector takes their place.
#pragma once

#include <cstdint>

#include "image/index_sector.h"

namespace quarvel {

class TSqueezedStream;

class TIndexTree {
 public:
  static constexpr int32_t kMaxLevels = 6;

  // The tree of ASqueezedStream (not owned), whose top sector is read by Open_Top.
  explicit TIndexTree(TSqueezedStream& ASqueezedStream);

  // Reads the top sector at Address; its level gives the number of levels (a top level above
  // 5 throws EStreamError).
  void Open_Top(int64_t Address);

  // 512 bytes at Adr, which must lie after the root and inside the file ("TIndexTree.Read_Index:
  // fail (Address: %d)" otherwise).
  void Read_Index(int64_t Adr, TIndexSector& IndexSector);
  void Write_Index(int64_t Adr, TIndexSector& IndexSector);
  // Writes the sector at the end of the file; its offset.
  int64_t Append_Index(TIndexSector& IndexSector);
  // Makes the sector at Address the one in memory for level Lev; a sector there of another
  // level is refused, so no entry can lead back up the tree or loop.
  void Load_Level(int32_t Lev, int64_t Address);
  void Flush_Level(int32_t Lev);
  void FlushAll();

  // The entry of chunk n; an empty entry for a chunk the tree does not reach or never stored.
  TIndexItem Get_Index_Item(int64_t n);
  // Sets the entry of chunk n, growing the tree and adding the sectors on its path as needed.
  void Set_Index_Item(int64_t n, const TIndexItem& IndexItem);
  void Increase_Levels();

  int32_t Level_Count() const { return fLevelCount; }
  // 63 to the power of the level count: the chunks the tree can address.
  int64_t Chunk_Capacity() const;

 private:
  // The entry of level l that leads to chunk n ("TIndexTree.<Operation>: Requested Item ...
  // exceeds tree" beyond 62); n becomes its rest below that entry.
  int32_t Item_Index(int64_t& n, int32_t l, const char* Operation);

  TSqueezedStream& SqueezedStream;
  TIndexSector Levels[kMaxLevels];
  int64_t Addresses[kMaxLevels];  // -1: no sector in memory for that level
  int32_t fLevelCount = 0;
};

// 63 to the power l, 0 <= l <= 6.
int64_t Power_Of_63(int32_t l);

}  // namespace quarvel
