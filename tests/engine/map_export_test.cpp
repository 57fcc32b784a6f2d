// What the map shows, written to files: the caption lines of the picture, the default picture
// name, the series of the visible cells and the XOR analysis of random visible sectors.
#include "engine/map_export.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/colors.h"
#include "fixtures/test_files.h"
#include "foundation/lcg_random.h"
#include "pb_hdl_support.h"

namespace quarvel::testing {
namespace {

// The file's lines; every one must end in CR LF.
std::vector<std::string> Crlf_Lines(const std::string& Path) {
  const auto bytes = Read_File(Path);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(text.size(), start) << "text after the last CR LF";
  return lines;
}

// Shows Drive on the rig at Scale, scrolled to Row or as a miniature.
void Show(TMapRig& Rig, TLowLevelDrive& Drive, int Scale, int64_t Row, bool Miniature) {
  Rig.Handler.Set_Scale(Scale);
  ASSERT_TRUE(Rig.Handler.Set_Drive(&Drive));
  if (Miniature) {
    ASSERT_TRUE(Rig.Handler.Switch_To_Snapshot());
  } else if (Row > 0) {
    Rig.Surface.Set_Scroll_Position(Row);
    Rig.Handler.Repaint();
  }
}

TEST(MapExport, CaptionLinesNameTheDriveTheVisibleSectorsAndTheStep) {
  TMemoryDrive small(Numbered_Sectors(64));
  TMemoryDrive thousand(Numbered_Sectors(1000));
  TZeroDrive huge(5000000);
  struct TCase {
    TLowLevelDrive* drive;
    int width, height, scale;
    int64_t row;
    bool miniature;
    std::string clipping;  // line 2 after the drive's size
    std::string step;      // line 3
  };
  const TCase cases[] = {
      {&small, 8, 4, 1, 2, false, "clipping: Sectors 16 to 47 (25-75%)",
       "Miniature Δ: 1 sectors, pixels per sector: 1x1"},
      {&small, 17, 9, 2, 1, false, "clipping: Sectors 8 to 39 (12-62%)",
       "Miniature Δ: 1 sectors, pixels per sector: 2x2"},
      // 300 points for 1,000 sectors: a step of 4, the last group ends at the drive's end.
      {&thousand, 30, 10, 1, 0, true, "clipping: Sectors 0 to 999 (0-100%)",
       "Miniature Δ: 4 sectors, pixels per sector: 1x1"},
      {&huge, 10, 10, 1, 123456, false, "clipping: Sectors 1,234,560 to 1,234,659 (25-25%)",
       "Miniature Δ: 1 sectors, pixels per sector: 1x1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.clipping);
    TMapRig rig(c.width, c.height);
    Show(rig, *c.drive, c.scale, c.row, c.miniature);
    const auto lines = Map_Caption_Lines(rig.Handler, "13.12.2026 07:30:00");
    EXPECT_EQ(c.drive->Info_For_Treeview(), lines[0]);
    EXPECT_EQ(c.drive->Info_Sectors() + " sectors (" + c.drive->Info_XX() + "), " + c.clipping,
              lines[1]);
    EXPECT_EQ(c.step, lines[2]);
    EXPECT_EQ("13.12.2026 07:30:00", lines[3]);
  }
  EXPECT_EQ("5,000,000", huge.Info_Sectors());
}

TEST(MapExport, DefaultPictureNameMakesPathCharactersUnderscores) {
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\img\\disk.img", "D__img_disk_img.png"},
      {"/home/anna/raid.v2/disk.imz", "_home_anna_raid_v2_disk_imz.png"},
      {"memory", "memory.png"},
  };
  for (const auto& [name, picture] : cases) {
    TMemoryDrive drive(Numbered_Sectors(1), name);
    EXPECT_EQ(picture, Default_Picture_Name(drive)) << name;
  }
}

// The series holds the cell of every visible point in the current view: the scrolled window's
// sectors, a small drive's every sector, a miniature's consecutive sectors from the start.
TEST(MapExport, SeriesHoldsTheCellsOfTheVisiblePoints) {
  struct TCase {
    const char* what;
    int64_t sectors;
    int width, height;
    int64_t row;
    bool miniature;
    int64_t first, count;
  };
  const TCase cases[] = {
      {"scrolled", 200, 10, 4, 3, false, 30, 40},
      {"fewer sectors than points", 23, 10, 4, 0, false, 0, 23},
      {"miniature", 200, 10, 4, 0, true, 0, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    TMemoryDrive drive(Filled_Sectors(c.sectors));
    TMapRig rig(c.width, c.height);
    Show(rig, drive, 1, c.row, c.miniature);
    rig.Handler.Set_View(vwMean);
    const std::string file = folder / "series.txt";
    Export_Series(rig.Handler, file);

    std::vector<std::string> expected;
    for (int64_t s = c.first; s < c.first + c.count; ++s) {
      const std::vector<uint8_t> sector(kSectorSize, Fill_Byte(s));
      expected.push_back(std::to_string(View_Value_Of_Buffer(vwMean, sector.data())));
    }
    EXPECT_EQ(expected, Crlf_Lines(file));
  }
}

// An unreadable sector is 0 in the series; the other lines are the cells the value cache holds.
TEST(MapExport, SeriesMarksAnUnreadableSectorWithZero) {
  TTempFolder folder;
  TMemoryDrive drive(Filled_Sectors(200));
  drive.Fail_Reads({0}, 0x17);
  TMapRig rig(10, 4);
  Show(rig, drive, 1, 0, false);
  // The read-ahead moves on (another sector is read), so sector 0 is read afresh and fails, as
  // it did when it was painted: a failed window serves zeros only until it moves.
  const uint8_t* elsewhere = nullptr;
  uint16_t code = 0;
  ASSERT_TRUE(drive.Read_Fast(64, 150, false, elsewhere, code));
  Export_Series(rig.Handler, folder / "series.txt");
  const auto lines = Crlf_Lines(folder / "series.txt");
  ASSERT_EQ(40u, lines.size());
  EXPECT_EQ("0", lines[0]);
  for (int64_t s = 1; s < 40; ++s)
    EXPECT_EQ(std::to_string(rig.Handler.Get_Colors()->Get_Cache().Get_Item(s, vwEntropy)),
              lines[static_cast<size_t>(s)]);
}

// The XOR analysis worked out here: the generator's draws among the visible sectors, three a
// line, each sector's entropy cell and that of the running XOR.
TEST(MapExport, XorAnalysisOfAFixedSeedFollowsTheDrawsAndTheRunningXor) {
  TTempFolder folder;
  const std::vector<uint8_t> bytes = Numbered_Sectors(64);
  TMemoryDrive drive(bytes);
  TMapRig rig(8, 4);
  Show(rig, drive, 1, 2, false);  // sectors 16 to 47
  ASSERT_EQ(16, rig.Handler.TopLeft_Point());
  ASSERT_EQ(47, rig.Handler.RightBottom_Point());
  constexpr uint32_t kSeed = 20261213;
  TLcgRandom random(kSeed);
  const std::string file = folder / "xor.txt";
  Export_Xor_Analysis(rig.Handler, random, file);

  uint32_t s = kSeed;
  const auto cell = [](const uint8_t* sector) { return View_Value_Of_Buffer(vwEntropy, sector); };
  std::vector<std::string> expected;
  for (int line = 0; line < 1000; ++line) {
    std::array<uint8_t, kSectorSize> x{};
    std::string text;
    for (int sample = 0; sample < 3; ++sample) {
      s = s * 134775813u + 1u;
      const int64_t sector = 16 + static_cast<int64_t>((uint64_t{s} * 32) >> 32);
      const uint8_t* b = bytes.data() + sector * kSectorSize;
      for (int i = 0; i < kSectorSize; ++i) x[i] ^= b[i];
      text += (sample ? "," : "") + std::to_string(cell(b)) + "," + std::to_string(cell(x.data()));
    }
    expected.push_back(text);
  }
  EXPECT_EQ(expected, Crlf_Lines(file));
  EXPECT_EQ(s, random.Seed());  // exactly 3,000 draws
}

TEST(MapExport, XorOfASingleVisibleSectorAndOfUnreadableSectors) {
  TTempFolder folder;
  {
    // Every draw picks the one sector: its XOR with itself is all zeros, entropy cell 1.
    TMemoryDrive one(Numbered_Sectors(1));
    TMapRig rig(8, 4);
    Show(rig, one, 1, 0, false);
    TLcgRandom random(1);
    Export_Xor_Analysis(rig.Handler, random, folder / "one.txt");
    const std::vector<uint8_t> sector = Numbered_Sectors(1);
    const std::string e = std::to_string(View_Value_Of_Buffer(vwEntropy, sector.data()));
    ASSERT_NE("1", e);
    EXPECT_EQ(std::vector<std::string>(1000, e + "," + e + "," + e + ",1," + e + "," + e),
              Crlf_Lines(folder / "one.txt"));
  }
  {
    // A sample that cannot be read adds nothing: lines stay empty. The user cancels the first
    // error question, which fails every later error silently.
    TMemoryDrive bad(Numbered_Sectors(4));
    bad.Fail_Reads({0, 1, 2, 3}, 0x17);
    TMapRig rig(8, 4);
    Show(rig, bad, 1, 0, false);
    rig.Ui.Answer(mrCancel);
    TLcgRandom random(5);
    Export_Xor_Analysis(rig.Handler, random, folder / "bad.txt");
    EXPECT_EQ(std::vector<std::string>(1000, ""), Crlf_Lines(folder / "bad.txt"));
  }
}

}  // namespace
}  // namespace quarvel::testing
