/*
 * Checks the signature block, which the helper reads as length-prefixed entries: one length byte,
 * then that many signature bytes. The tests pin the block's size, the number of entries and their
 * lengths, a few exact entries, and that no entry starts another. They then check the tree from
 * Signature_Root in three ways. It must match each whole signature, even with zero bytes after it,
 * and reject it one byte short. It must be one shared object, and it must log one "|<" line per
 * signature.
 */
#include "engine/file_signatures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace quarvel {
namespace {

std::vector<std::span<const uint8_t>> Signatures() {
  std::vector<std::span<const uint8_t>> sigs;
  auto block = Signature_Block();
  // Each step skips the length byte and its entry: an entry of length 8 at 0 puts the next one at
  // 9.
  for (size_t pos = 0; pos < block.size(); pos += 1 + block[pos]) {
    EXPECT_LE(pos + 1 + block[pos], block.size()) << "signature overruns the block";
    sigs.push_back(block.subspan(pos + 1, block[pos]));
  }
  return sigs;
}

TEST(FileSignatures, BlockHoldsTheWholeList) {
  // 329 length bytes plus 2·2+3·108+4·86+5·64+6·33+7·17+8·19 = 1,461 signature bytes give 1,790.
  EXPECT_EQ(1790u, Signature_Block().size());
  const auto sigs = Signatures();
  EXPECT_EQ(329u, sigs.size());
  std::map<size_t, int> by_length;
  for (auto sig : sigs) ++by_length[sig.size()];
  EXPECT_THAT(by_length, ::testing::ElementsAre(::testing::Pair(2, 2), ::testing::Pair(3, 108),
                                                ::testing::Pair(4, 86), ::testing::Pair(5, 64),
                                                ::testing::Pair(6, 33), ::testing::Pair(7, 17),
                                                ::testing::Pair(8, 19)));
  // Spot checks at the start, the end and in between of the hexadecimal list.
  auto is = [](std::span<const uint8_t> sig, std::vector<uint8_t> bytes) {
    return std::vector<uint8_t>(sig.begin(), sig.end()) == bytes;
  };
  EXPECT_TRUE(is(sigs.front(), {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(is(sigs.back(), {0xFF, 0xFE, 0x5B}));
  EXPECT_TRUE(is(sigs[152], {0x42, 0x4D}));
}

TEST(FileSignatures, NoSignatureIsAPrefixOfAnother) {
  const auto sigs = Signatures();
  for (size_t i = 0; i < sigs.size(); ++i) {
    for (size_t j = 0; j < sigs.size(); ++j) {
      // A longer signature cannot be a prefix of a shorter one; equal lengths are still compared,
      // so a duplicate entry also fails.
      if (i == j || sigs[i].size() > sigs[j].size()) continue;
      EXPECT_FALSE(std::equal(sigs[i].begin(), sigs[i].end(), sigs[j].begin()))
          << "signature " << i << " starts signature " << j;
    }
  }
}

TEST(FileSignatures, TreeFindsEverySignatureButNoneOfItsTruncations) {
  const TSigNode& root = Signature_Root();
  EXPECT_EQ(-1, root.SigFrag);
  for (auto sig : Signatures()) {
    uint8_t buffer[8] = {};
    std::copy(sig.begin(), sig.end(), buffer);
    void* data;
    EXPECT_TRUE(root.Find_Sig(buffer, static_cast<int32_t>(sig.size()), data));
    EXPECT_TRUE(root.Find_Sig(buffer, 8, data));
    EXPECT_FALSE(root.Find_Sig(buffer, static_cast<int32_t>(sig.size()) - 1, data));
  }
  EXPECT_EQ(&root, &Signature_Root()) << "built once";
}

TEST(FileSignatures, TreeHasOneLeafPerSignature) {
  std::vector<std::string> lines;
  Signature_Root().Logit(0, lines);
  EXPECT_EQ(329, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.ends_with("|<"); }));
}

}  // namespace
}  // namespace quarvel
