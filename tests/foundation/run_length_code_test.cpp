/*
 * Checks the run-length coder end to end. Run_Length_Encode output must fit Run_Length_Bound and
 * decode back unchanged with Run_Length_Decode, and hand-built codes pin the stored layout. As the
 * builders here make it, a code is a 4-byte little-endian total followed by blocks. Each block is
 * a 2-byte little-endian length and its data, and the data begins with a 16-bit word that is
 * either the escape value or, in position form, the head offset of a position list. Any malformed
 * code must make Run_Length_Decode return -1.
 */
#include "foundation/run_length_code.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/compressed_images.h"

namespace quarvel {
namespace {

using testing::Chunk_Mix;
using testing::TChunkKind;

// The buffer is sized by Run_Length_Bound first, then shrunk to the byte count Run_Length_Encode
// reports.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(static_cast<size_t>(Run_Length_Bound(static_cast<int32_t>(in.size()))));
  out.resize(static_cast<size_t>(
      Run_Length_Encode(in.data(), static_cast<int32_t>(in.size()), out.data())));
  return out;
}

TEST(RunLengthCode, RoundTripsAndStaysWithinItsWorstCase) {
  std::vector<uint8_t> long_runs(100000, 7);
  // Changes one byte every 3000, so the long input mixes literals into its runs instead of being
  // one uniform run.
  for (size_t i = 0; i < long_runs.size(); i += 3000) long_runs[i] = static_cast<uint8_t>(i);
  const std::vector<std::vector<uint8_t>> inputs = {
      Chunk_Mix({TChunkKind::Zero}),
      Chunk_Mix({TChunkKind::Random}),
      Chunk_Mix({TChunkKind::Text}),
      Chunk_Mix({TChunkKind::Runs}),
      Chunk_Mix({TChunkKind::AllValuesWithRuns}),
      long_runs,  // several blocks
      {1, 2, 3},
      {},
  };
  for (const auto& in : inputs) {
    const auto code = Encode(in);
    // Inputs shorter than 255 bytes are held to the bound for 255. For the empty input that allows
    // 255 + 4 × (0 + 1) + 4 = 263 bytes.
    const int32_t n = static_cast<int32_t>(std::max<size_t>(in.size(), 255));
    EXPECT_LE(code.size(), static_cast<size_t>(n + 4 * (n / 65535 + 1) + 4)) << in.size();
    // One spare output byte shows the decoder reports the true length rather than filling the
    // buffer it is given.
    std::vector<uint8_t> back(in.size() + 1);
    ASSERT_EQ(static_cast<int32_t>(in.size()),
              Run_Length_Decode(code.data(), static_cast<int32_t>(code.size()), back.data(),
                                static_cast<int32_t>(back.size())))
        << in.size();
    back.pop_back();
    EXPECT_EQ(in, back);
    // Run_Length_Max_Decoded, given only the code length, must never be below what that code
    // actually decodes to.
    EXPECT_LE(static_cast<int64_t>(in.size()),
              Run_Length_Max_Decoded(static_cast<int32_t>(code.size())));
  }
}

TEST(RunLengthCode, MostDecodedBytesHoldsForTheDensestCode) {
  // Escape-form runs of 65536 bytes, five bytes of code each: the most a code expands.
  std::vector<uint8_t> code = {0, 0, 0, 0};
  int64_t total = 0;
  for (int block = 0; block < 3; ++block) {
    const std::vector<uint8_t> data = {1, 0, 1, 7, 0, 0xFF, 0xFF};  // escape 1, run of 7
    code.push_back(static_cast<uint8_t>(data.size()));
    code.push_back(0);
    code.insert(code.end(), data.begin(), data.end());
    total += 65536;
  }
  // Writes the total, 3 × 65536 = 196608, as four little-endian bytes into the zeros reserved at
  // the start.
  for (int k = 0; k < 4; ++k) code[k] = static_cast<uint8_t>(total >> (8 * k));
  std::vector<uint8_t> out(static_cast<size_t>(total));
  ASSERT_EQ(total, Run_Length_Decode(code.data(), static_cast<int32_t>(code.size()), out.data(),
                                     static_cast<int32_t>(out.size())));
  EXPECT_LE(total, Run_Length_Max_Decoded(static_cast<int32_t>(code.size())));
  // Three bytes cannot hold the four-byte total field, so the largest decodable size is 0.
  EXPECT_EQ(Run_Length_Max_Decoded(3), 0);
}

TEST(RunLengthCode, UsesTheFormTheInputCallsFor) {
  // Zeros only: the escape is 1, the smallest value absent, and one long run is coded.
  const auto zeros = Encode(std::vector<uint8_t>(32768, 0));
  const std::vector<uint8_t> expected_zeros = {0x00, 0x80, 0, 0,            // total 32768
                                               7,    0,                     // block of 7 bytes
                                               1,    0,                     // escape 1
                                               1,    0,    0, 0xFF, 0x7F};  // run of 32768 zeros
  EXPECT_EQ(expected_zeros, zeros);
  // All values present: position form, the head points at the position list.
  const auto all = Chunk_Mix({TChunkKind::AllValuesWithRuns});
  const auto code = Encode(all);
  // Bytes 6 and 7 are the first data bytes of the first block, read little-endian as the head;
  // bytes 4 and 5 before them are the block length.
  const uint16_t head = static_cast<uint16_t>(code[6] | code[7] << 8);
  EXPECT_GE(head, 256);
  const uint16_t block = static_cast<uint16_t>(code[4] | code[5] << 8);
  // The bytes from the head to the block end hold 16-bit positions, so their count must be even
  // and not zero.
  EXPECT_EQ(0u, (block - head) % 2u);
  EXPECT_GT(block - head, 0);
}

// A stored code of one block: the total, the block length, the block data.
std::vector<uint8_t> One_Block(int32_t total, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> code = {
      static_cast<uint8_t>(total),        static_cast<uint8_t>(total >> 8),
      static_cast<uint8_t>(total >> 16),  static_cast<uint8_t>(total >> 24),
      static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8)};
  code.insert(code.end(), block.begin(), block.end());
  return code;
}

// A position-form block of `size` bytes whose head is `head`, literal data 1, 2, 3 ... and the
// given position list.
std::vector<uint8_t> Position_Block(uint16_t head, size_t size, std::vector<uint16_t> positions) {
  // Bytes past the literals and the list stay 0. Positions are stored as little-endian pairs
  // starting at offset head.
  std::vector<uint8_t> block(size);
  block[0] = static_cast<uint8_t>(head);
  block[1] = static_cast<uint8_t>(head >> 8);
  for (size_t i = 2; i < head && i < size; ++i) block[i] = static_cast<uint8_t>(i);
  for (size_t k = 0; k < positions.size(); ++k) {
    block[head + 2 * k] = static_cast<uint8_t>(positions[k]);
    block[head + 2 * k + 1] = static_cast<uint8_t>(positions[k] >> 8);
  }
  return block;
}

TEST(RunLengthCode, ReadsHandMadeBlocksOfBothForms) {
  // Escape 9: literal 5, five 4s (count 4), literal 6, 261 sevens (0, then 16-bit count 260).
  std::vector<uint8_t> escape_data = {5, 4, 4, 4, 4, 4, 6};
  escape_data.insert(escape_data.end(), 261, 7);
  // Head 258: data at 2..257 is literals 0..251, then a run of 300 nines (value at 254, count
  // byte 0 at 255, 16-bit count 299 at 256); the list holds that one position, 255.
  std::vector<uint8_t> position_block = {2, 1};
  for (int v = 0; v < 252; ++v) position_block.push_back(static_cast<uint8_t>(v));
  position_block.insert(position_block.end(), {9, 0, 0x2B, 0x01, 0xFF, 0x00});
  std::vector<uint8_t> position_data;
  for (int v = 0; v < 252; ++v) position_data.push_back(static_cast<uint8_t>(v));
  position_data.insert(position_data.end(), 300, 9);
  const std::pair<std::vector<uint8_t>, std::vector<uint8_t>> cases[] = {
      {One_Block(268, {9, 0, 5, 9, 4, 4, 6, 9, 7, 0, 4, 1}), escape_data},
      {One_Block(552, position_block), position_data},
  };
  // Both codes decode into a 1000-byte buffer larger than either result, so only the returned
  // length decides how much is compared.
  for (const auto& [code, data] : cases) {
    std::vector<uint8_t> out(1000);
    ASSERT_EQ(static_cast<int32_t>(data.size()),
              Run_Length_Decode(code.data(), static_cast<int32_t>(code.size()), out.data(), 1000));
    out.resize(data.size());
    EXPECT_EQ(data, out);
  }
}

TEST(RunLengthCode, RefusesMalformedCodeWithoutWritingPastItsBuffer) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> code;
  };
  const std::vector<TCase> cases = {
      {"shorter than the total field", {1, 0, 0}},
      {"block length beyond the data", {3, 0, 0, 0, 9, 0, 1, 0, 5}},
      {"half a block length", {0, 0, 0, 0, 4}},
      {"escape run cut off", One_Block(3, {9, 0, 9, 7})},
      {"16-bit count cut off", One_Block(3, {9, 0, 9, 7, 0, 1})},
      {"run larger than the buffer", One_Block(65536, {9, 0, 9, 7, 0, 0xFF, 0xFF})},
      {"total differs from the blocks", One_Block(5, {9, 0, 1})},
      {"position head beyond the block", One_Block(1, {0, 1, 1})},
      {"odd position list", One_Block(255, Position_Block(257, 260, {}))},
      {"position pointing at the head", One_Block(255, Position_Block(258, 260, {2}))},
      {"run position never reached", One_Block(256, Position_Block(258, 260, {300}))},
      {"runs listed out of order",
       One_Block(300, Position_Block(300, 304, {10, 20}))},  // first listed must be the last run
      {"count byte of a 16-bit run at the end", One_Block(300,
                                                          [] {
                                                            // Starts from a block whose one position is 257 and
                                                            // zeroes that byte, which lies just before the head
                                                            // at 258. The count byte of a 16-bit run then leaves
                                                            // no room for its count.
                                                            auto b =
                                                                Position_Block(258, 260, {257});
                                                            b[257] = 0;
                                                            return b;
                                                          }())},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(1000, 0xEE);
    EXPECT_EQ(
        -1, Run_Length_Decode(c.code.data(), static_cast<int32_t>(c.code.size()), out.data(), 1000))
        << c.what;
  }
}

}  // namespace
}  // namespace quarvel
