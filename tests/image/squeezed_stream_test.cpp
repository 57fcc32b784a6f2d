/*
 * Tests for TSqueezedStream that build images through its Seek64/Write calls, then check the raw
 * file bytes against the layout and read them back through a second stream. The layout as checked
 * here: a 512-byte root at offset 0 whose top-sector field at 504 points to the top index node.
 * Each index node is 512 bytes: an 8-byte head, then 8-byte entries read by Entry. Data is
 * addressed in 32768-byte chunks. Every writing stream is closed in its own scope before
 * Read_File, so what it wrote has reached the file.
 */
#include "image/squeezed_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "fixtures/compressed_images.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "image/big_file_stream.h"

namespace quarvel {
namespace {

using testing::Chunk_Mix;
using testing::Read_File;
using testing::TChunkKind;
using testing::TTempFolder;

// Reads `bytes` bytes at `at` as a little-endian number, taking the highest byte first and
// shifting it up; e.g. bytes {0x00, 0x02} give 0x0200 = 512. f.at throws past the end, so a short
// file fails the test instead of reading stray memory.
uint64_t Le(const std::vector<uint8_t>& f, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | f.at(at + static_cast<size_t>(i));
  return v;
}

struct TEntry {
  uint64_t Address;
  uint8_t Flags;
  uint16_t Length;
};

// Entry i of the node at file offset `sector` starts after the node's 8-byte head: sector 512, i 1
// gives offset 528. It holds a 5-byte address, 1 flag byte and a 2-byte length.
TEntry Entry(const std::vector<uint8_t>& f, int64_t sector, int i) {
  const size_t at = static_cast<size_t>(sector) + 8 + 8 * static_cast<size_t>(i);
  return {Le(f, at, 5), f.at(at + 5), static_cast<uint16_t>(Le(f, at + 6, 2))};
}

class SqueezedStream : public ::testing::Test {
 protected:
  std::unique_ptr<TSqueezedStream> Create(uint8_t engine) {
    return std::make_unique<TSqueezedStream>(path, fmCreate, kSingleFileSegmentSize, 0, engine);
  }
  // Chunk n starts at n * 32768; an ASSERT failing here ends only this helper, and the calling
  // test keeps running.
  void Write_Chunk(TSqueezedStream& s, int64_t n, const std::vector<uint8_t>& chunk) {
    s.Seek64(n * 32768, 0);
    ASSERT_EQ(32768, s.Write(chunk.data(), 32768));
  }
  TTempFolder folder;
  std::string path = folder / "image.imc";
};

// Byte 0 is 26, the length of the signature that follows, so the size field starts at 27. The 1024
// bytes are the root plus one empty leaf at 512, which the top-sector field points to.
TEST_F(SqueezedStream, ANewImageIsARootAndOneEmptyLeaf) {
  { auto s = Create(3); }
  const auto f = Read_File(path);
  ASSERT_EQ(1024u, f.size());
  EXPECT_EQ(26, f[0]);
  EXPECT_EQ("VLD COMPRESSED IMAGE V2.0\x1A", std::string(f.begin() + 1, f.begin() + 27));
  EXPECT_EQ(0u, Le(f, 27, 8));     // size
  EXPECT_EQ(3, f[40]);             // engine
  EXPECT_EQ(512u, Le(f, 504, 8));  // top sector
  EXPECT_EQ(std::vector<uint8_t>(512, 0), std::vector<uint8_t>(f.begin() + 512, f.end()));
}

TEST_F(SqueezedStream, StoresEachKindOfChunkAsTheFormatSays) {
  struct TCase {
    uint8_t engine;
    TChunkKind kind;
    // Flags 0 means stored raw, 1 compressed and 2 sparse, as the checks below treat them.
    uint8_t flags;           // of the chunk's entry
    int sparse, compressed;  // the root's counters after the one chunk
  };
  // Engine 0 still compresses zero and text chunks (flags 1) but leaves both root counters at 0.
  // Random data is kept raw under every engine.
  const TCase cases[] = {
      {0, TChunkKind::Zero, 1, 0, 0},   {0, TChunkKind::Text, 1, 0, 0},
      {0, TChunkKind::Random, 0, 0, 0}, {1, TChunkKind::Zero, 2, 1, 0},
      {1, TChunkKind::Runs, 1, 0, 1},   {1, TChunkKind::AllValuesWithRuns, 1, 0, 1},
      {1, TChunkKind::Random, 0, 0, 0}, {2, TChunkKind::Zero, 2, 1, 0},
      {2, TChunkKind::Text, 1, 0, 1},   {3, TChunkKind::Text, 1, 0, 1},
      {3, TChunkKind::Random, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "engine " << int(c.engine) << " kind " << int(c.kind));
    // Removed so each case's fmCreate starts from an empty file.
    std::remove(path.c_str());
    const auto chunk = Chunk_Mix({c.kind});
    {
      auto s = Create(c.engine);
      Write_Chunk(*s, 0, chunk);
    }
    const auto f = Read_File(path);
    const TEntry e = Entry(f, 512, 0);
    EXPECT_EQ(c.flags, e.Flags);
    EXPECT_EQ(32768u, Le(f, 27, 8));
    // Chunk count at 35; sparse and compressed counters follow at 41 and 45.
    EXPECT_EQ(1u, Le(f, 35, 4));
    EXPECT_EQ(c.sparse, static_cast<int>(Le(f, 41, 4)));
    EXPECT_EQ(c.compressed, static_cast<int>(Le(f, 45, 4)));
    // A sparse chunk stores no bytes: all 40 address bits set, length 0, and the file stays at its
    // empty 1024.
    if (c.flags == 2) {
      EXPECT_EQ(0xFFFFFFFFFFu, e.Address);
      EXPECT_EQ(0, e.Length);
      EXPECT_EQ(1024u, f.size());
      continue;
    }
    ASSERT_EQ(1024u, e.Address);
    ASSERT_EQ(1024u + e.Length, f.size());
    if (c.flags == 0) {
      EXPECT_EQ(32768, e.Length);
      EXPECT_EQ(chunk, std::vector<uint8_t>(f.begin() + 1024, f.end()));
    } else {
      EXPECT_LT(e.Length, 32768);
    }
    if (c.engine == 0 && c.kind == TChunkKind::Zero) {
      EXPECT_EQ(std::vector<uint8_t>(kZeroChunkDeflate, kZeroChunkDeflate + 46),
                std::vector<uint8_t>(f.begin() + 1024, f.end()));
    }
    // The engine passed to the reader is 3 in every case, yet chunks written under engines 0 to 2
    // still read back.
    TSqueezedStream back(path, fmOpenRead, kSingleFileSegmentSize, 0, 3);
    std::vector<uint8_t> read(32768);
    ASSERT_EQ(32768, back.Read(read.data(), 32768));
    EXPECT_EQ(chunk, read);
  }
}

// Inflates raw deflate (window bits -15, no zlib header) into a buffer larger than a chunk and
// prefilled with 0xEE. A stream producing more or fewer than 32768 bytes would show in total_out.
TEST_F(SqueezedStream, TheFixedZeroStreamInflatesToAChunkOfZeros) {
  std::vector<uint8_t> out(40000, 0xEE);
  z_stream z{};
  ASSERT_EQ(Z_OK, inflateInit2(&z, -15));
  z.next_in = const_cast<Bytef*>(kZeroChunkDeflate);
  z.avail_in = 46;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH));
  EXPECT_EQ(32768u, z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(std::vector<uint8_t>(32768, 0), std::vector<uint8_t>(out.begin(), out.begin() + 32768));
}

// A node has room for (512 - 8) / 8 = 63 entries, so chunk 63 is the 64th and cannot fit the first
// leaf. A new top node, level byte 1, points to the old leaf at 512 and to a new leaf whose entry
// 0 is chunk 63.
TEST_F(SqueezedStream, Chunk63GrowsTheTreeByALevelAboveTheFirstLeaf) {
  const auto text = Chunk_Mix({TChunkKind::Text});
  {
    auto s = Create(2);
    Write_Chunk(*s, 0, text);
    Write_Chunk(*s, 63, text);
    s->Flush();
    EXPECT_EQ(2, s->IndexTree().Level_Count());
  }
  const auto f = Read_File(path);
  const auto top = static_cast<int64_t>(Le(f, 504, 8));
  ASSERT_GT(top, 1024);
  EXPECT_EQ(1, f.at(static_cast<size_t>(top)));
  const TEntry first = Entry(f, top, 0);
  EXPECT_EQ(512u, first.Address);
  EXPECT_EQ(0, first.Flags);
  EXPECT_EQ(512, first.Length);
  const TEntry second = Entry(f, top, 1);
  EXPECT_EQ(0, f.at(second.Address));
  EXPECT_EQ(512, second.Length);
  EXPECT_EQ(1, Entry(f, static_cast<int64_t>(second.Address), 0).Flags);  // chunk 63
  // The chunk count is the highest written index plus one, not the number of chunks written.
  EXPECT_EQ(64u, Le(f, 35, 4));
  TSqueezedStream back(path, fmOpenRead, kSingleFileSegmentSize, 0, 3);
  std::vector<uint8_t> read(32768);
  back.Seek64(63 * 32768, 0);
  ASSERT_EQ(32768, back.Read(read.data(), 32768));
  EXPECT_EQ(text, read);
  // Chunks 1 to 62 were never written, and chunk 5 reads back as zeros.
  back.Seek64(5 * 32768, 0);  // never written
  ASSERT_EQ(32768, back.Read(read.data(), 32768));
  EXPECT_EQ(std::vector<uint8_t>(32768, 0), read);
}

// Zero, then random, then text, all in chunk 0. The sparse count returns to 0 once chunk 0 is raw.
// The compressed text fits the raw chunk's 32768 bytes, so it keeps the same address.
TEST_F(SqueezedStream, RewritingAChunkKeepsItsPlaceWhenItFitsAndCountsMoveWithTheFlags) {
  auto s = Create(2);
  Write_Chunk(*s, 0, Chunk_Mix({TChunkKind::Zero}));
  s->Flush();
  EXPECT_EQ(1, s->Get_SparseChunks());
  Write_Chunk(*s, 0, Chunk_Mix({TChunkKind::Random}, 5));
  s->Flush();
  EXPECT_EQ(0, s->Get_SparseChunks());
  EXPECT_EQ(0, s->Get_CompressedChunks());
  const TIndexItem raw = s->IndexTree().Get_Index_Item(0);
  EXPECT_EQ(32768, raw.Length);
  Write_Chunk(*s, 0, Chunk_Mix({TChunkKind::Text}));
  s->Flush();
  const TIndexItem text = s->IndexTree().Get_Index_Item(0);
  EXPECT_EQ(raw.Address, text.Address);
  EXPECT_EQ(TIndexItem::kCompressed, text.Flags);
  EXPECT_LT(text.Length, 32768);
  EXPECT_EQ(1, s->Get_CompressedChunks());
}

TEST_F(SqueezedStream, AVersionOneRootOpensLikeVersionTwo) {
  const auto text = Chunk_Mix({TChunkKind::Text});
  {
    auto s = Create(3);
    Write_Chunk(*s, 0, text);
  }
  auto f = Read_File(path);
  // Offset 23 is the version digit: the signature starts at 1, and '2' is its 23rd character.
  f[23] = '1';  // "V2.0" -> "V1.0"
  testing::Write_File(path, f);
  TSqueezedStream back(path, fmOpenRead, kSingleFileSegmentSize, 0, 0);
  // The engine comes from the file, not from the 0 passed to the constructor.
  EXPECT_EQ(3, back.Get_CompressionEngine());
  std::vector<uint8_t> read(32768);
  ASSERT_EQ(32768, back.Read(read.data(), 32768));
  EXPECT_EQ(text, read);
}

}  // namespace
// Whole-chunk reads and writes bypass the cache, and a read-only image reads its file through a
// read-ahead window: a chunk changed in the cache must still win over the file, and chunks stored
// out of file order (one moved to the end by a larger rewrite) must read right in any order.
TEST_F(SqueezedStream, WholeAndPartialChunkAccessAgreeInAnyOrder) {
  using K = TChunkKind;
  // Six chunks with seed 7; chunk 2 is zero and becomes sparse.
  auto expected = Chunk_Mix({K::Text, K::Runs, K::Zero, K::Random, K::Text, K::Runs}, 7);
  {
    auto s = Create(3);
    s->Seek64(0, 0);
    for (size_t at = 0; at < expected.size(); at += 32768)
      ASSERT_EQ(32768, s->Write(expected.data() + at, 32768));
    s->Flush();
    // Chunk 1 grows from runs to noise and moves to the end of the file.
    const auto noise = Chunk_Mix({K::Random}, 9);
    std::copy(noise.begin(), noise.end(), expected.begin() + 32768);
    Write_Chunk(*s, 1, noise);
    s->Flush();
    // A partial write leaves chunk 4 changed in the cache; whole-chunk reads see it.
    const uint8_t mark[3] = {0xAB, 0xCD, 0xEF};
    s->Seek64(4 * 32768 + 100, 0);
    ASSERT_EQ(3, s->Write(mark, 3));
    std::copy(mark, mark + 3, expected.begin() + 4 * 32768 + 100);
    std::vector<uint8_t> whole(32768);
    s->Seek64(4 * 32768, 0);
    ASSERT_EQ(32768, s->Read(whole.data(), 32768));
    EXPECT_EQ(0, std::memcmp(whole.data(), expected.data() + 4 * 32768, 32768));
    // A whole-chunk write over that cached chunk replaces it, also once the cache is written.
    const auto text = Chunk_Mix({K::Text}, 11);
    std::copy(text.begin(), text.end(), expected.begin() + 4 * 32768);
    Write_Chunk(*s, 4, text);
  }
  for (const uint16_t mode : {fmOpenRead, fmOpenReadWrite}) {
    SCOPED_TRACE(mode);
    TSqueezedStream back(path, mode, kSingleFileSegmentSize, 0, 3);
    std::vector<uint8_t> read(expected.size(), 0x55);
    // Chunks are read from last to first, so reads run against the order they were written.
    for (int64_t c = 5; c >= 0; --c) {
      back.Seek64(c * 32768, 0);
      ASSERT_EQ(32768, back.Read(read.data() + c * 32768, 32768));
    }
    EXPECT_EQ(expected, read);
    // Pieces that straddle chunk ends, front to back.
    std::fill(read.begin(), read.end(), 0x55);
    back.Seek64(0, 0);
    // Reads of 40000 bytes cross a chunk end each time: four full pieces, then the last 36608 of
    // the 196608. The buffer is refilled with 0x55, so a short or skipped read shows in the
    // comparison.
    for (int32_t at = 0; at < static_cast<int32_t>(read.size());) {
      const int32_t step = std::min<int32_t>(40000, static_cast<int32_t>(read.size()) - at);
      ASSERT_EQ(step, back.Read(read.data() + at, step));
      at += step;
    }
    EXPECT_EQ(expected, read);
  }
}

}  // namespace quarvel
