/*
 * Tests for the TSigNode signature trie: Add_Sig threads each byte of a signature through child
 * nodes, Find_Sig walks a buffer from its first byte to a stored whole signature and hands back
 * its data pointer, and Logit writes the tree through the log sink.
 */
#include "engine/sig_node.h"

#include "foundation/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

namespace quarvel {
namespace {

const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}
int32_t Len(std::string_view s) {
  return static_cast<int32_t>(s.size());
}

// Reads each child's SigFrag in the order Cont holds them, so tests can check the order of the
// children.
std::vector<int32_t> Fragments(const TSigNode& node) {
  std::vector<int32_t> frags;
  for (const auto& child : node.Cont) frags.push_back(child->SigFrag);
  return frags;
}

TEST(SigNode, ChildrenStaySortedAndSharedPrefixesReuseNodes) {
  TSigNode root(-1, nullptr);
  for (std::string_view sig : {"PK\x03", "MZ", "BM", "PK\x05", "\xFF\xD8\xFF", "%PDF"}) {
    root.Add_Sig(Bytes(sig), Len(sig), nullptr);
  }
  // Six signatures give five first bytes, since both "PK" signatures share one 'P' child, listed
  // in ascending byte order.
  EXPECT_THAT(Fragments(root), ::testing::ElementsAre(0x25, 0x42, 0x4D, 0x50, 0xFF));
  const TSigNode* k = root.Child('P')->Child('K');
  ASSERT_NE(k, nullptr);
  EXPECT_THAT(Fragments(*k), ::testing::ElementsAre(0x03, 0x05));
  EXPECT_EQ(root.Child('Q'), nullptr);
}

TEST(SigNode, FindMatchesWholeSignaturesAtTheStartOnly) {
  int gif = 0, png = 0;
  TSigNode root(-1, nullptr);
  root.Add_Sig(Bytes("GIF8"), 4, &gif);
  root.Add_Sig(Bytes("\x89PNG"), 4, &png);

  struct Case {
    std::string_view buffer;
    bool found;
    void* data;
  };
  const Case cases[] = {
      {"GIF89a\x01\x00", true, &gif},  // longer input: the signature is a prefix of it
      {"GIF8", true, &gif},           {"\x89PNG\r\n\x1A\n", true, &png},
      {"GIF", false, nullptr},  // input ends inside the signature
      {"GIF7", false, nullptr},       {"xGIF8", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    // Preset to a non-null pointer so that a failed lookup must itself reset it to nullptr.
    void* data = &gif;  // must be reset by every lookup
    EXPECT_EQ(c.found, root.Find_Sig(Bytes(c.buffer), Len(c.buffer), data)) << c.buffer;
    EXPECT_EQ(c.data, data) << c.buffer;
  }
}

TEST(SigNode, LogitWritesOneLinePerNodeAndMarksLeaves) {
  TSigNode root(-1, nullptr);
  root.Add_Sig(Bytes("AC"), 2, nullptr);
  root.Add_Sig(Bytes("AB"), 2, nullptr);
  root.Add_Sig(Bytes("\x0A"), 1, nullptr);
  std::vector<std::string> lines;
  // The sink collects lines only until it is cleared again, before the vector it captures goes out
  // of scope.
  Set_Log_Sink([&](const std::string& line) { lines.push_back(line); });
  root.Logit(1);
  Set_Log_Sink(nullptr);
  EXPECT_THAT(lines, ::testing::ElementsAre(" FFFFFFFF", "   0A", "   |<", "   41", "     42",
                                            "     |<", "     43", "     |<"));
}

}  // namespace
}  // namespace quarvel
