/*
 * Checks the segmented LZ4 image stream against files decoded on their own with the lz4 library.
 * Each segment file is the four bytes "IMZ ", a 32-bit count of the bytes it stores, then one LZ4
 * block holding exactly those bytes. Images are written through fixture helpers, their files are
 * decoded here, and they are reopened with TLZ4Stream. The tests check segment counts and sizes,
 * zero-filled gaps, empty segments, and the file dialog that asks for further segments.
 */
#include "image/lz4_stream.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstring>

#include "fixtures/compressed_images.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::Chunk_Mix;
using testing::Read_File;
using testing::TChunkKind;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;
using testing::Write_Image;

// The stored byte count sits at offset 4 and is copied in host byte order; it is also the output
// size the decoder must reach.
int32_t L_Of(const std::vector<uint8_t>& f) {
  int32_t L;
  std::memcpy(&L, f.data() + 4, 4);
  return L;
}

// The bytes a segment file decodes to, checked against its header as any reader would.
std::vector<uint8_t> Decode_Segment(const std::vector<uint8_t>& f) {
  EXPECT_EQ("IMZ ", std::string(f.begin(), f.begin() + 4));
  std::vector<uint8_t> out(static_cast<size_t>(L_Of(f)));
  // Everything after the 8-byte header is passed in as the block, and the decoder must produce
  // exactly the header's count, so a header and block that disagree fail here.
  EXPECT_EQ(L_Of(f), LZ4_decompress_safe(reinterpret_cast<const char*>(f.data() + 8),
                                         reinterpret_cast<char*>(out.data()),
                                         static_cast<int>(f.size() - 8), L_Of(f)));
  return out;
}

class LZ4Stream : public ::testing::Test {
 protected:
  TTempFolder folder;
  std::string path = folder / "image.imz";
};

TEST_F(LZ4Stream, SegmentFilesAreAHeaderAndOneBlockOfTheirBytes) {
  const auto bytes = Chunk_Mix({TChunkKind::Text, TChunkKind::Random, TChunkKind::Runs});
  Write_Image(path, bytes, 40000, 0, 7000);  // writes straddle both segment boundaries
  // Segment files after the first take the base name with a three-digit number, so a three-segment
  // image is image.imz, image.001 and image.002.
  const std::string names[] = {path, folder / "image.001", folder / "image.002"};
  std::vector<uint8_t> joined;
  for (const auto& name : names) {
    const auto f = Read_File(name);
    const auto part = Decode_Segment(f);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  // With 40000-byte segments the first two files hold 40000 bytes each and the third the
  // remainder; image.003 must not exist, which Read_File shows as an empty result.
  EXPECT_EQ(40000, L_Of(Read_File(names[0])));
  EXPECT_EQ(40000, L_Of(Read_File(names[1])));
  EXPECT_EQ(static_cast<int32_t>(bytes.size() - 80000), L_Of(Read_File(names[2])));
  EXPECT_FALSE(testing::Read_File(folder / "image.003").size());
  EXPECT_EQ(bytes, joined);

  // Opened for reading, the stream rebuilds the same layout from the files alone: 3 segments, and
  // a total equal to the bytes written.
  TLZ4Stream s(path, fmOpenRead, 0, 0);
  EXPECT_EQ(3, s.Segment_Count());
  EXPECT_EQ(40000, s.GetSegmentSize(0));
  EXPECT_EQ(static_cast<int64_t>(bytes.size()) - 80000, s.GetSegmentSize(2));
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), s.Size64());
}

TEST_F(LZ4Stream, RewritingASegmentLeavesTheFileExactlyHeaderAndBlockLong) {
  Write_Image(path, Chunk_Mix({TChunkKind::Random}), 32768, 0);
  // The stored size of incompressible data is the baseline for showing that the rewrite shrank the
  // file.
  const size_t random_size = Read_File(path).size();
  {
    TLZ4Stream s(path, fmOpenReadWrite, 0, 0);
    const auto zeros = Chunk_Mix({TChunkKind::Zero});
    // Overwriting the whole 32768-byte segment with zeros and flushing must replace the stored
    // block, not add to it: the file ends up under a tenth of its old size and still decodes, over
    // its full length, to 32768 zeros.
    ASSERT_EQ(32768, s.Write(zeros.data(), 32768));
    s.Flush_UC();
  }
  const auto f = Read_File(path);
  EXPECT_LT(f.size(), random_size / 10);
  EXPECT_EQ(std::vector<uint8_t>(32768, 0), Decode_Segment(f));
}

TEST_F(LZ4Stream, AChainWhoseLastSegmentIsFullAsksForMoreFromTheThirdFileOn) {
  // One full segment alone is a one-file image: nothing is asked.
  Write_Image(path, Chunk_Mix({TChunkKind::Text}), 32768, 0);
  {
    TScriptedInteraction ui;
    TLZ4Stream s(path, fmOpenRead, 0, 0);
    EXPECT_EQ(1, s.Segment_Count());
    EXPECT_TRUE(ui.FileDialogs.empty());
  }
  std::remove(path.c_str());
  const auto bytes = Chunk_Mix({TChunkKind::Text, TChunkKind::Runs});
  Write_Image(path, bytes, 32768, 0);
  TScriptedInteraction ui;
  // Declining the dialog, with no file chosen, ends the chain at the two segments on disk, and
  // every written byte still reads back.
  ui.Answer_File(std::nullopt);
  TLZ4Stream s(path, fmOpenRead, 0, 0);
  ASSERT_EQ(1u, ui.FileDialogs.size());
  EXPECT_NE(std::string::npos, ui.FileDialogs[0].Title.find("image.002"));
  EXPECT_EQ(2, s.Segment_Count());
  std::vector<uint8_t> back(bytes.size());
  s.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(bytes, back);
}

TEST_F(LZ4Stream, AGapLeftByAWriteReadsAsZerosBeforeAndAfterTheSegmentIsStored) {
  const auto text = Chunk_Mix({TChunkKind::Text});
  // The expected bytes are the first 100 text bytes at 0, the next 100 at 5000, and zeros between.
  // The buffer is prefilled with 0xEE, so any byte the read leaves untouched would show.
  std::vector<uint8_t> expected(5100, 0);
  std::copy_n(text.begin(), 100, expected.begin());
  std::copy_n(text.begin() + 100, 100, expected.begin() + 5000);
  TLZ4Stream s(path, fmCreate, 65536, 0);
  ASSERT_EQ(100, s.Write(text.data(), 100));
  s.Seek64(5000, 0);
  ASSERT_EQ(100, s.Write(text.data() + 100, 100));
  std::vector<uint8_t> back(5100, 0xEE);
  s.Seek64(0, 0);
  ASSERT_EQ(5100, s.Read(back.data(), 5100));
  EXPECT_EQ(expected, back);
  // After Flush_UC the segment file itself holds the zero gap and decodes to the same 5100 bytes.
  s.Flush_UC();
  EXPECT_EQ(expected, Decode_Segment(Read_File(path)));
}

TEST_F(LZ4Stream, AnEmptySegmentFileReadsAsZeros) {
  auto bytes = Chunk_Mix({TChunkKind::Text, TChunkKind::Text});
  bytes.resize(3 * 16384);
  Write_Image(path, bytes, 16384, 0);
  Write_File(folder / "image.003", {});  // created, never written
  TLZ4Stream s(path, fmOpenRead, 0, 0);
  // The empty file ends the chain as an empty segment; reading there gives zeros.
  ASSERT_EQ(4, s.Segment_Count());
  // The empty file counts as a fourth segment but adds nothing to Size64, yet a 16384-byte read at
  // that end still returns the full count, all zeros.
  EXPECT_EQ(3 * 16384, s.Size64());
  std::vector<uint8_t> back(16384, 0xEE);
  s.Seek64(3 * 16384, 0);
  ASSERT_EQ(16384, s.Read(back.data(), 16384));
  EXPECT_EQ(std::vector<uint8_t>(16384, 0), back);
}

}  // namespace
}  // namespace quarvel
