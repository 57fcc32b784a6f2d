/*
 * Stores an image as fixed-size chunks inside a TBigFileStream: a root sector at offset 0, index
 * sectors managed by TIndexTree, and each chunk's stored bytes anywhere after the root. Reads and
 * writes pass through Get_Chunk and a five-entry TChunkCache. Put_Chunk compresses a chunk, places
 * its bytes and updates its index entry and the root counters, and Load_Chunk does the reverse.
 * fRoot is written only while fRoot.Changed is set.
 */
#include "image/squeezed_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "image/big_file_stream.h"

namespace quarvel {

namespace {

// A file shorter than a root plus one index sector cannot hold an image; the constructor uses this
// bound to tell an empty file from an existing image.
constexpr int64_t kNewImageSize = TSqueezedRoot::kSize + TIndexSector::kSize;

// True when all n bytes are zero: the first byte is zero and every byte equals the one after it. n
// must be at least 1.
bool All_Zero(const uint8_t* p, int32_t n) {
  return p[0] == 0 && std::memcmp(p, p + 1, static_cast<size_t>(n - 1)) == 0;
}

}  // namespace

TSqueezedStream::TSqueezedStream(const std::string& AFileName, uint16_t AMode, int64_t ASegmentSize,
                                 int64_t AnExpectedSize, uint8_t ACE)
    : fFileName(AFileName),
      fStream64(
          std::make_unique<TBigFileStream>(AFileName, AMode, ASegmentSize, AnExpectedSize / 2)),
      fStored(std::make_unique_for_overwrite<uint8_t[]>(kChunkSize)) {
  fReadOnly = fStream64->ReadOnly();
  // The index tree is built before Start_New_Image, which writes the first leaf through it. The
  // codec is built only after the root is known, because it needs the root's engine.
  fIndexTree = std::make_unique<TIndexTree>(*this);
  const int64_t file_size = fStream64->Size64();
  if (file_size < kNewImageSize) {
    // Only a file with nothing in it may become an image; anything else is somebody's data.
    if (fReadOnly || file_size != 0)
      throw EFOpenError(Format("Not a compressed stream: %s", {fStream64->Info()}));
    Start_New_Image(ACE);
  } else {
    uint8_t root[TSqueezedRoot::kSize];
    if (fStream64->Seek64(0, 0) != 0 || fStream64->Read(root, sizeof root) != sizeof root ||
        !fRoot.Decode(root))
      throw EFOpenError(Format("Not a compressed stream: %s", {fStream64->Info()}));
    if (fRoot.CompressionEngine > kMaxCompressionEngine)
      throw EFOpenError(Format("Invalid compression engine: %d", {fRoot.CompressionEngine}));
    if (fRoot.Size < 0)
      throw EFOpenError(
          Format("Invalid image size %d in compressed stream %s", {fRoot.Size, fStream64->Info()}));
    fIndexTree->Open_Top(fRoot.TopSector);
  }
  fCodec = std::make_unique<TChunkCodec>(fRoot.CompressionEngine);
  fSize64 = fRoot.Size;
  fPos64 = 0;
  fChunkCache = std::make_unique<TChunkCache>(kCacheSize, *this);
}

void TSqueezedStream::Start_New_Image(uint8_t ACE) {
  if (ACE > kMaxCompressionEngine)
    throw ENotifyException("Unknown compression engine: " + std::to_string(ACE));
  // Resets the counters and the size. The new file gets the root at 0 and an index sector,
  // initialized by Init(0), right after it at offset 512, and that sector becomes the top.
  fRoot = {};
  fRoot.CompressionEngine = ACE;
  fRoot.TopSector = TSqueezedRoot::kSize;
  Write_Root();
  TIndexSector leaf;
  leaf.Init(0);
  fIndexTree->Write_Index(TSqueezedRoot::kSize, leaf);
  fIndexTree->Open_Top(TSqueezedRoot::kSize);
}

TSqueezedStream::~TSqueezedStream() {
  try {
    Flush();
  } catch (const Exception&) {
    // Writers flush before closing and hear of a failure there; a destructor cannot pass it on.
  }
}

void TSqueezedStream::Write_Root() {
  uint8_t root[TSqueezedRoot::kSize];
  fRoot.Encode(root);
  if (fStream64->Seek64(0, 0) != 0 || fStream64->Write(root, sizeof root) != sizeof root)
    throw EWriteError(Format("Error writing to compressed stream \r'%s'\r, address=%d, length=%d",
                             {fStream64->Info(), 0, TSqueezedRoot::kSize}));
  fRoot.Changed = false;
}

void TSqueezedStream::Flush() {
  if (fReadOnly) return;
  // Storing a chunk changes index entries and root fields (see Put_Chunk), so chunks go first,
  // index sectors next and the root last; the underlying stream is flushed after all of them.
  fChunkCache->FlushAll();
  fIndexTree->FlushAll();
  if (fRoot.Changed) Write_Root();
  fStream64->Flush();
}

int64_t TSqueezedStream::Get_Chunk_Count() const {
  return fIndexTree->Chunk_Capacity();
}

void TSqueezedStream::Set_Top_Sector(int64_t Address) {
  fRoot.TopSector = Address;
  fRoot.Changed = true;
}

void TSqueezedStream::Load_Stored_Chunk(int64_t n, const TIndexItem& item, uint8_t* Chunk) {
  const bool compressed = (item.Flags & TIndexItem::kCompressed) != 0;
  const auto address = static_cast<int64_t>(item.Address);
  const int32_t length = item.Length;
  // A stored length is accepted only as exactly one chunk for raw data and strictly less than one
  // chunk for compressed data; anything else throws.
  if (!compressed && length != kChunkSize)
    throw ENotifyException("Uncompressed length must be " + std::to_string(kChunkSize) +
                           " (XR#1061)");
  if (compressed && length >= kChunkSize)
    throw ENotifyException(
        Format("Compressed chunk %d is stored with %d bytes, not less than "
               "a chunk (address=%d)",
               {n, length, address}));
  // Chunk data lies after the root and inside the file.
  const uint8_t* stored = nullptr;
  // Written as address <= size - length so that no sum can overflow. Example: a 100000-byte file
  // admits a 4000-byte chunk at 96000 but not at 96001.
  if (address >= TSqueezedRoot::kSize && address <= fStream64->Size64() - length)
    stored = Read_Stored(address, length, compressed ? fStored.get() : Chunk);
  if (stored == nullptr)
    throw EReadError(Format("Error reading from compressed stream \r'%s'\r, address=%d, length=%d",
                            {fStream64->Info(), address, length}));
  if (!compressed) {
    // On a read-only image Read_Stored returns a pointer into the read-ahead window rather than
    // Chunk, so the bytes are copied.
    if (stored != Chunk) std::memcpy(Chunk, stored, kChunkSize);
    return;
  }
  const int32_t decoded = fCodec->Decompress(stored, length, Chunk);
  if (decoded < 0)
    throw ENotifyException(
        Format("Error decompressing chunk %d of compressed stream '%s' "
               "(engine %d, address=%d, length=%d) (Stc64:1069)",
               {n, fStream64->Info(), fRoot.CompressionEngine, address, length}));
  if (decoded != kChunkSize)
    throw ENotifyException("Decompressed buffer length must be " + std::to_string(kChunkSize) +
                           ": " + std::to_string(decoded) + " (XR#319)");
}

void TSqueezedStream::Load_Chunk(int64_t n, uint8_t* Chunk) {
  const TIndexItem entry = fIndexTree->Get_Index_Item(n);
  // Sparse entries and entries with address 0 have no stored bytes, so the chunk reads as zeros.
  if ((entry.Flags & TIndexItem::kSparse) != 0 || entry.Address == 0)
    std::memset(Chunk, 0, kChunkSize);
  else
    Load_Stored_Chunk(n, entry, Chunk);
}

const uint8_t* TSqueezedStream::Read_Stored(int64_t Address, int32_t Length, uint8_t* Into) {
  if (!fReadOnly) {
    if (fStream64->Seek64(Address, 0) != Address || fStream64->Read(Into, Length) != Length)
      return nullptr;
    return Into;
  }
  // The request lies inside the window when Address >= fAheadStart and Address + Length <=
  // fAheadStart + fAheadLength, written without the sum. Example: a window at 1000 of 262144 bytes
  // and a 2000-byte request at 5000 give 4000 <= 260144, so it is served from offset 4000.
  if (Address < fAheadStart || Address - fAheadStart > fAheadLength - Length) {
    // The caller checked that Length bytes at Address lie inside the file.
    const auto want =
        static_cast<int32_t>(std::min<int64_t>(kReadAhead, fStream64->Size64() - Address));
    // The window is emptied before refilling so that a failed read leaves no stale bytes for a
    // later request to hit.
    fAheadLength = 0;
    if (!fAhead) fAhead = std::make_unique_for_overwrite<uint8_t[]>(kReadAhead);
    if (fStream64->Seek64(Address, 0) != Address || fStream64->Read(fAhead.get(), want) != want)
      return nullptr;
    fAheadStart = Address;
    fAheadLength = want;
  }
  return fAhead.get() + (Address - fAheadStart);
}

uint8_t* TSqueezedStream::Get_Chunk(int64_t n, char Access) {
  TChunkCacheItem* hit = fChunkCache->Get(n);
  if (hit == nullptr) {
    TChunkCacheItem& item = fChunkCache->Put(n);
    // A chunk about to be overwritten whole needs no loading.
    if (Access == 'o') {
      item.Dirty = true;
      return item.ChunkBuffer.get();
    }
    // If loading throws, the slot is released so that the cache never holds a chunk with undefined
    // contents under number n.
    try {
      Load_Chunk(n, item.ChunkBuffer.get());
    } catch (...) {
      fChunkCache->Forget(item);
      throw;
    }
    hit = &item;
  }
  // 'w' and 'o' both mark the chunk changed; only 'r' leaves it clean.
  if (Access != 'r') hit->Dirty = true;
  return hit->ChunkBuffer.get();
}

void TSqueezedStream::Put_Chunk(int64_t n, const uint8_t* ChunkBuffer) {
  const uint8_t engine = fRoot.CompressionEngine;
  TIndexItem entry;
  const uint8_t* data = nullptr;
  // With engine 0, zero chunks are stored like any other chunk. With any other engine they become
  // sparse entries with no stored bytes, and data stays nullptr.
  if (engine != 0 && All_Zero(ChunkBuffer, kChunkSize)) {
    entry = {TIndexItem::kSparseAddress, TIndexItem::kSparse, 0};
  } else {
    int32_t length = fCodec->Compress(ChunkBuffer, data);
    // When compression fails (length <= 0) or does not shrink the chunk, the raw chunk is stored
    // with length 32768.
    if (length <= 0 || length >= kChunkSize) {
      data = ChunkBuffer;
      entry = {0, 0, static_cast<uint16_t>(kChunkSize)};
    } else {
      entry = {0, TIndexItem::kCompressed, static_cast<uint16_t>(length)};
    }
  }
  const TIndexItem old = fIndexTree->Get_Index_Item(n);
  fRoot.ChunkCount = static_cast<int32_t>(std::max<int64_t>(fRoot.ChunkCount, n + 1));
  // The old entry's statistic is removed before the new one is added, so rewriting a chunk with
  // the same kind leaves the counters unchanged.
  ChangeStat(old.Flags, -1);
  if (data != nullptr) {
    // Data that still fits its old place stays there; anything larger goes to the end.
    const bool reuse =
        old.Address != 0 && (old.Flags & TIndexItem::kSparse) == 0 && old.Length >= entry.Length;
    const int64_t address = reuse ? static_cast<int64_t>(old.Address) : fStream64->Size64();
    entry.Address = static_cast<uint64_t>(address);
    if (fStream64->Seek64(address, 0) != address ||
        fStream64->Write(data, entry.Length) != entry.Length)
      throw EWriteError(Format("Error writing to compressed stream \r'%s'\r, address=%d, length=%d",
                               {fStream64->Info(), address, static_cast<int32_t>(entry.Length)}));
  }
  ChangeStat(entry.Flags, +1);
  fIndexTree->Set_Index_Item(n, entry);
  fRoot.Changed = true;
}

void TSqueezedStream::ChangeStat(uint8_t Flags, int32_t Amount) {
  // Engine 0 keeps no chunk statistics.
  if (fRoot.CompressionEngine == 0) return;
  if ((Flags & TIndexItem::kCompressed) != 0) fRoot.CompressedChunks += Amount;
  if ((Flags & TIndexItem::kSparse) != 0) fRoot.SparseChunks += Amount;
  fRoot.Changed = true;
}

int32_t TSqueezedStream::Read(void* Buffer, int32_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    // Example: position 40000, Count 70000. Chunk 1 yields 25536 bytes from offset 7232 through
    // the cache. Chunk 2 is a whole 32768 bytes, read directly if it is not cached. The last 11696
    // bytes come from chunk 3 through the cache.
    const int64_t c = fPos64 / kChunkSize;
    const int64_t offset = fPos64 % kChunkSize;
    const auto step = static_cast<int32_t>(std::min<int64_t>(Count - done, kChunkSize - offset));
    // A whole chunk not in the cache is decoded straight into the caller's buffer: a sequential
    // reader would only evict chunks it never needs again, and the copy out of the cache is saved.
    if (step == kChunkSize && fChunkCache->Get(c) == nullptr)
      Load_Chunk(c, out + done);
    else
      std::memcpy(out + done, Get_Chunk(c, 'r') + offset, static_cast<size_t>(step));
    fPos64 += step;
    done += step;
  }
  return done;
}

int32_t TSqueezedStream::Write(const void* Buffer, int32_t Count) {
  if (fReadOnly || Count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int64_t c = fPos64 / kChunkSize;
    const int64_t offset = fPos64 % kChunkSize;
    const auto step = static_cast<int32_t>(std::min<int64_t>(Count - done, kChunkSize - offset));
    // A whole chunk not in the cache is stored straight from the caller's buffer; a cached one
    // is overwritten there, so the cache never holds an older copy.
    if (step == kChunkSize && fChunkCache->Get(c) == nullptr)
      Put_Chunk(c, in + done);
    else
      std::memcpy(Get_Chunk(c, step == kChunkSize ? 'o' : 'w') + offset, in + done,
                  static_cast<size_t>(step));
    fPos64 += step;
    done += step;
  }
  // The size only grows, and only through writes; the root records the new size for the next
  // Flush.
  if (fPos64 > fSize64) {
    fSize64 = fPos64;
    fRoot.Size = fSize64;
    fRoot.Changed = true;
  }
  return done;
}

int64_t TSqueezedStream::WriteZero(int64_t Count) {
  static const uint8_t zeros[kChunkSize] = {};
  int64_t done = 0;
  while (done < Count) {
    const auto step = static_cast<int32_t>(std::min<int64_t>(Count - done, kChunkSize));
    const int32_t wrote = Write(zeros, step);
    // Stops when Write stores nothing, as on a read-only image, so the result may fall short of
    // Count.
    if (wrote <= 0) break;
    done += wrote;
  }
  return done;
}

void TSqueezedStream::SetSize64(int64_t) {}

std::string TSqueezedStream::Info() {
  return "Squeezed file " + fFileName;
}

std::string TSqueezedStream::GetSegmentName(int32_t Index) {
  return fStream64->GetSegmentName(Index);
}

int64_t TSqueezedStream::GetSegmentSize(int32_t Index) {
  return fStream64->GetSegmentSize(Index);
}

int32_t TSqueezedStream::Segment_Count() {
  return fStream64->Segment_Count();
}

}  // namespace quarvel
