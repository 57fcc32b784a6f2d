/*
 * Keeps a fixed set of chunk buffers in least-recently-used order, with fOrder listing item
 * indexes oldest first. Get and Put move an item to the newest end. A dirty item is written back
 * through the squeezed stream only by Flush, which Put calls on the item it reuses.
 */
#include "image/chunk_cache.h"

#include <algorithm>

#include "image/chunk_codec.h"
#include "image/squeezed_stream.h"

namespace quarvel {

TChunkCache::TChunkCache(int32_t ACacheSize, TSqueezedStream& ASqueezedStream)
    : fItems(static_cast<size_t>(ACacheSize)), fSqueezedStream(ASqueezedStream) {
  for (size_t i = 0; i < fItems.size(); ++i) {
    fItems[i].ChunkBuffer = std::make_unique_for_overwrite<uint8_t[]>(kChunkSize);
    fOrder.push_back(i);
  }
}

void TChunkCache::Touch(size_t i) {
  // Rotation moves the index at position i to the end and shifts the rest down: order [2,0,1] with
  // Touch(0) gives [0,1,2].
  std::rotate(fOrder.begin() + static_cast<std::ptrdiff_t>(i),
              fOrder.begin() + static_cast<std::ptrdiff_t>(i) + 1, fOrder.end());
}

TChunkCacheItem* TChunkCache::Get(int64_t n) {
  // Searching from the newest end finds recently used chunks first.
  for (size_t i = fOrder.size(); i-- > 0;) {
    if (fItems[fOrder[i]].ChunkNo != n) continue;
    TChunkCacheItem& item = fItems[fOrder[i]];
    Touch(i);
    return &item;
  }
  return nullptr;
}

TChunkCacheItem& TChunkCache::Put(int64_t n) {
  TChunkCacheItem& item = fItems[fOrder.front()];
  Flush(item);
  Touch(0);
  item.ChunkNo = n;
  item.Dirty = false;
  return item;
}

void TChunkCache::Forget(TChunkCacheItem& Item) {
  Item.ChunkNo = -1;
  Item.Dirty = false;
}

void TChunkCache::Flush(TChunkCacheItem& Item) {
  if (Item.ChunkNo < 0 || !Item.Dirty) return;
  fSqueezedStream.Put_Chunk(Item.ChunkNo, Item.ChunkBuffer.get());
  Item.Dirty = false;
}

void TChunkCache::FlushAll() {
  for (const size_t i : fOrder) Flush(fItems[i]);
}

}  // namespace quarvel
