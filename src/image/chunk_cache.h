// The decoded chunks a chunked image keeps in memory, most recently used last. A changed chunk
// is compressed back into the file when it leaves the cache or the cache is flushed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quarvel {

class TSqueezedStream;

struct TChunkCacheItem {
  int64_t ChunkNo = -1;  // -1: the item holds no chunk
  std::unique_ptr<uint8_t[]> ChunkBuffer;
  bool Dirty = false;
};

class TChunkCache {
 public:
  // ACacheSize items with their buffers, all made here: using the cache allocates nothing.
  TChunkCache(int32_t ACacheSize, TSqueezedStream& ASqueezedStream);

  // The item holding chunk n, now the most recent; nullptr when none does.
  TChunkCacheItem* Get(int64_t n);
  // Makes room for chunk n: the least recent item is written back (when changed) and becomes
  // the most recent, for chunk n, clean. The caller fills its buffer, and on failure calls
  // Forget so the item holds no chunk.
  TChunkCacheItem& Put(int64_t n);
  void Forget(TChunkCacheItem& Item);
  // Writes the item back when it is changed.
  void Flush(TChunkCacheItem& Item);
  // Every changed item, least recent first.
  void FlushAll();

 private:
  // Moves position i of the order to its most recent end.
  void Touch(size_t i);
  std::vector<TChunkCacheItem> fItems;
  // Indexes into fItems, least recent first.
  std::vector<size_t> fOrder;
  TSqueezedStream& fSqueezedStream;
};

}  // namespace quarvel
