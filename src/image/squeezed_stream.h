// A chunked (IMC) image: the image cut into chunks of 32768 bytes, each compressed on its own
// with the image's engine and found through an index tree in the same file, which is a plain
// (possibly fragmented) file stream. Random access costs one chunk's decoding; five decoded
// chunks stay in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/chunk_cache.h"
#include "image/chunk_codec.h"
#include "image/index_tree.h"
#include "image/squeezed_root.h"
#include "image/stream64.h"

namespace quarvel {

class TBigFileStream;

class TSqueezedStream : public TStream64 {
 public:
  static constexpr int32_t kCacheSize = 5;

  // Opens the image in AFileName (its fragments of ASegmentSize bytes included) or creates a
  // new one (fmCreate) with engine ACE. Only a new file, or an empty one opened for writing,
  // becomes an empty image; any other file without a root of the format throws EFOpenError
  // "Not a compressed stream: %s", so opening never changes a file that is not an image.
  TSqueezedStream(const std::string& AFileName, uint16_t AMode, int64_t ASegmentSize,
                  int64_t AnExpectedSize, uint8_t ACE);
  ~TSqueezedStream() override;

  // A chunk that cannot be read or decoded throws (the message says why and where); chunks
  // never written read as zeros.
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // The size follows the writes; setting it does nothing.
  void SetSize64(int64_t NewSize) override;
  // Changed chunks, index sectors and the root to the file, in that order.
  void Flush() override;
  std::string Info() override;
  std::string GetSegmentName(int32_t Index) override;
  int64_t GetSegmentSize(int32_t Index) override;
  int32_t Segment_Count() override;

  // The decoded chunk n (32768 bytes) in the cache; Access 'w' marks it changed, and 'o'
  // does too for a caller that overwrites all of it, so it is not read first.
  uint8_t* Get_Chunk(int64_t n, char Access);
  // Compresses chunk n and stores it, updating its index entry and the statistics.
  void Put_Chunk(int64_t n, const uint8_t* ChunkBuffer);
  int64_t Get_Chunk_Count() const;
  void ChangeStat(uint8_t Flags, int32_t Amount);
  int32_t Get_CompressionEngine() const { return fRoot.CompressionEngine; }
  int32_t Get_SparseChunks() const { return fRoot.SparseChunks; }
  int32_t Get_CompressedChunks() const { return fRoot.CompressedChunks; }
  int32_t Get_ChunkCount() const { return fRoot.ChunkCount; }
  // Writes Count zero bytes at the position; the bytes written.
  int64_t WriteZero(int64_t Count);

  const std::string& FileName() const { return fFileName; }
  TBigFileStream& Stream64() { return *fStream64; }
  const TSqueezedRoot& Root() const { return fRoot; }
  TIndexTree& IndexTree() { return *fIndexTree; }
  // The tree grew a level: its new top sector.
  void Set_Top_Sector(int64_t Address);

 private:
  // Chunk n as the file holds it, decoded into Chunk (zeros for a chunk never stored).
  void Load_Chunk(int64_t n, uint8_t* Chunk);
  // The Length stored bytes at Address (inside the file): read into Into, or, on a read-only
  // image, served from a read-ahead window of the file, so a sequential reader makes one system
  // call for many chunks instead of one each. nullptr when the file cannot be read.
  const uint8_t* Read_Stored(int64_t Address, int32_t Length, uint8_t* Into);
  // Reads and decodes stored chunk n as its entry describes it into Chunk.
  void Load_Stored_Chunk(int64_t n, const TIndexItem& item, uint8_t* Chunk);
  void Write_Root();
  void Start_New_Image(uint8_t ACE);

  std::string fFileName;
  std::unique_ptr<TBigFileStream> fStream64;
  TSqueezedRoot fRoot;
  std::unique_ptr<TChunkCodec> fCodec;
  std::unique_ptr<TIndexTree> fIndexTree;
  std::unique_ptr<TChunkCache> fChunkCache;
  // One stored chunk as read from the file.
  std::unique_ptr<uint8_t[]> fStored;
  // The read-ahead window of a read-only image: fAheadLength bytes of the file at fAheadStart.
  static constexpr int32_t kReadAhead = 262144;
  std::unique_ptr<uint8_t[]> fAhead;
  int64_t fAheadStart = 0;
  int32_t fAheadLength = 0;
};

}  // namespace quarvel
