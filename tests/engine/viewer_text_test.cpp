#include "engine/viewer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drive/memory_drive.h"
#include "engine/bad_sector_memo.h"

namespace quarvel {
namespace {

TEST(ViewerText, CharacterRule) {
  const std::pair<uint8_t, char16_t> cases[] = {
      {0x00, u'.'},      {0x0A, u'.'},      {0x1F, u'.'},      {0x20, u' '},      {0x41, u'A'},
      {0x7E, u'~'},      {0x7F, u'.'},      {0x80, u'\u20AC'}, {0x81, u'.'},      {0x8A, u'\u0160'},
      {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const auto& [byte, c] : cases) EXPECT_EQ(c, Viewer_Char(byte)) << int(byte);
}

TEST(ViewerText, RowLabels) {
  const struct {
    int64_t Sector;
    int Offset;
    const char* Text;
  } cases[] = {{0, 0, "0"},
               {900000, 0, "900000"},
               {5, 0x10, ":10"},
               {5, 0x180, ":180"},
               {(int64_t{1} << 33) + 1, 0, "8589934593"},
               {int64_t{1} << 62, 0x1F0, ":1F0"}};
  for (const auto& c : cases) {
    char out[24];
    const int n = Viewer_Row_Label(c.Sector, c.Offset, out);
    EXPECT_EQ(std::string(c.Text), std::string(out, static_cast<size_t>(n)));
  }
}

TEST(ViewerText, HexDigitsAndCharactersOfARow) {
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF, 0x41, 0x09};
  char hex[10];
  Viewer_Hex_Digits(bytes, 5, hex);
  EXPECT_EQ("00ABFF4109", std::string(hex, 10));
  char16_t chars[5];
  Viewer_Chars(bytes, 5, chars);
  EXPECT_EQ(u".\u00AB\u00FFA.", std::u16string(chars, 5));
  // An unreadable sector: question marks, never a byte value.
  Viewer_Hex_Digits(nullptr, 5, hex);
  EXPECT_EQ("??????????", std::string(hex, 10));
  Viewer_Chars(nullptr, 5, chars);
  EXPECT_EQ(u"?????", std::u16string(chars, 5));
}

// A failing read of a real disk can take seconds, and the viewer repaints the same rows on
// every hover: a sector found unreadable is tried once, then answered from the memo; good
// sectors around it still read, and a new drive (a cleared memo) tries it again.
TEST(ViewerText, AnUnreadableSectorIsReadOnceWithAMemo) {
  TMemoryDrive drive(std::vector<uint8_t>(64 * 512, 0x41));
  drive.Fail_Reads({5}, 0x17);
  TBadSectorMemo memo;
  uint8_t spare[512];
  uint16_t code = 0;
  ASSERT_EQ(nullptr, Viewer_Sector_Bytes(drive, 5, spare, code, &memo));
  EXPECT_EQ(0x17, code);
  const int calls = drive.ReadCalls;
  for (int i = 0; i < 5; ++i) {
    code = 0;
    EXPECT_EQ(nullptr, Viewer_Sector_Bytes(drive, 5, spare, code, &memo));
    EXPECT_EQ(0x17, code);
  }
  EXPECT_EQ(calls, drive.ReadCalls);
  const uint8_t* good = Viewer_Sector_Bytes(drive, 6, spare, code, &memo);
  ASSERT_NE(nullptr, good);
  EXPECT_EQ(0x41, good[0]);
  EXPECT_EQ(1, memo.Count());

  // Without a memo every call tries the drive again.
  const int before = drive.ReadCalls;
  Viewer_Sector_Bytes(drive, 5, spare, code);
  EXPECT_LT(before, drive.ReadCalls);
  memo.Clear();
  const int cleared = drive.ReadCalls;
  Viewer_Sector_Bytes(drive, 5, spare, code, &memo);
  EXPECT_LT(cleared, drive.ReadCalls);
}

TEST(ViewerText, AFullMemoForgetsItsOldestSectorFirst) {
  TBadSectorMemo memo;
  for (int64_t s = 0; s < TBadSectorMemo::kCapacity; ++s) memo.Add(s * 10, 0x17);
  memo.Add(0, 0x17);  // already known: takes no new place
  memo.Add(-1, 0x05);
  uint16_t code = 0;
  EXPECT_EQ(TBadSectorMemo::kCapacity, memo.Count());
  EXPECT_FALSE(memo.Find(0, code));
  EXPECT_TRUE(memo.Find(10, code));
  ASSERT_TRUE(memo.Find(-1, code));
  EXPECT_EQ(0x05, code);
}

}  // namespace
}  // namespace quarvel
