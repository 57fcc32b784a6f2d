/*
 * Tests TImgFileDrive on plain image files built from Pattern bytes in a temporary folder. The
 * tests cover: counting only whole sectors, viewing without changes, reporting files that cannot
 * be opened, the identity and error texts, reading a split image across numbered fragment files,
 * and writing only when the drive is opened read-write under a read-write access mode. Tests that
 * change the global fragment size put it back right after opening.
 */
#include "image/img_file_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "image/image_settings.h"

namespace quarvel {
namespace {

using testing::Folder_State;
using testing::Pattern;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;

class ImgFileDrive : public ::testing::Test {
 protected:
  // Writes Pattern(bytes, seed) under the given name and returns its path, so each test can
  // rebuild the expected bytes from the same seed.
  std::string Image(const std::string& name, size_t bytes, uint32_t seed = 1) {
    const std::string path = folder / name;
    Write_File(path, Pattern(bytes, seed));
    return path;
  }
  TTempFolder folder;
};

TEST_F(ImgFileDrive, ShowsOnlyWholeSectorsAndNeverTheTrailingBytes) {
  // 3 × 512 + 100 bytes give 3 sectors; the trailing 100 bytes belong to no sector.
  const std::string path = Image("odd.img", 3 * 512 + 100);
  TImgFileDrive drive(path);
  ASSERT_TRUE(drive.Is_Open());
  EXPECT_EQ(3, drive.Total_Sectors());
  EXPECT_EQ(256, drive.Get_No());
  std::vector<uint8_t> buf(2 * 512, 0xCC);
  uint16_t code = 0;
  // A run past the last whole sector fails with a read error, not the non-existing-sector one.
  EXPECT_FALSE(drive._Read(2, 2, buf.data(), code));
  EXPECT_EQ(30, code);
  const auto file = Pattern(3 * 512 + 100, 1);
  EXPECT_EQ(0, std::memcmp(buf.data(), file.data() + 2 * 512, 512));
  EXPECT_TRUE(std::all_of(buf.begin() + 512, buf.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(drive.Read(2, 1, buf.data(), code));
  // A run that starts past the last sector throws from _Read, while the public Read on a short
  // image returns false with kErrOutOfRange.
  EXPECT_THROW(drive._Read(3, 1, buf.data(), code), ENotifyException);
}

TEST_F(ImgFileDrive, ViewingLeavesTheImageUntouched) {
  const std::string path = Image("disk.img", 64 * 512);
  const auto before = Folder_State(folder.Path());
  {
    TImgFileDrive drive(path);
    std::vector<uint8_t> buf(512);
    uint16_t code = 0;
    for (int64_t s = 0; s < drive.Total_Sectors(); ++s)
      ASSERT_TRUE(drive.Read(s, 1, buf.data(), code));
    const uint8_t* p = nullptr;
    ASSERT_TRUE(drive.Read_Fast(64, 10, false, p, code));
    // The public Write fails with kErrReadOnly, and the internal _Write below returns false with
    // its own code.
    EXPECT_EQ(kErrReadOnly, [&] {
      drive.Write(0, 1, buf.data(), code);
      return code;
    }());
    EXPECT_TRUE(drive.Get_Stream()->ReadOnly());
    EXPECT_FALSE(drive._Write(0, 1, buf.data(), code));
    EXPECT_EQ(29, code);
  }
  EXPECT_EQ(before, Folder_State(folder.Path()));
}

// A missing file and a directory both leave a closed drive with no sectors. Each produces exactly
// one error box that carries the system's reason and ends with the shown tag.
TEST_F(ImgFileDrive, FilesThatCannotBeOpenedLeaveAClosedDriveAndSayWhy) {
  Image("tiny.img", 0);
  mkdir((folder / "folder.img").c_str(), 0700);
  const std::pair<std::string, std::string> cases[] = {
      {folder / "missing.img", "No such file or directory"},
      {folder / "folder.img", "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    TScriptedInteraction ui;
    ui.Answer(mrOk);
    TImgFileDrive drive(path);
    EXPECT_FALSE(drive.Is_Open()) << path;
    EXPECT_EQ(0, drive.Total_Sectors());
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_EQ(TMsgDlgType::mtError, ui.Messages[0].Kind);
    EXPECT_NE(std::string::npos, ui.Messages[0].Msg.find(reason)) << ui.Messages[0].Msg;
    EXPECT_TRUE(ui.Messages[0].Msg.ends_with(" (XR#444)")) << ui.Messages[0].Msg;
  }
}

TEST_F(ImgFileDrive, ImagesShorterThanASectorHaveNoSectors) {
  // Files of 0, 1 and 511 bytes still open, but have no sectors, so reading sector 0 by either
  // path is out of range.
  for (size_t bytes : {0, 1, 511}) {
    TImgFileDrive drive(Image("short" + std::to_string(bytes) + ".img", bytes));
    EXPECT_TRUE(drive.Is_Open());
    EXPECT_EQ(0, drive.Total_Sectors());
    uint8_t buf[512];
    uint16_t code = 0;
    EXPECT_FALSE(drive.Read(0, 1, buf, code));
    EXPECT_EQ(kErrOutOfRange, code);
    const uint8_t* p = nullptr;
    EXPECT_FALSE(drive.Read_Fast(64, 0, false, p, code));
    EXPECT_EQ(kErrOutOfRange, code);
  }
}

TEST_F(ImgFileDrive, IdentityTextsNameTheFile) {
  const std::string path = Image("id.img", 3 * 512);
  TImgFileDrive drive(path);
  EXPECT_EQ(path + ":", drive.Info_Drive_Letter());
  EXPECT_EQ(path, drive.Info_Drive_Letter_Without_Colon());
  EXPECT_EQ("id.img", drive.Info_Drive_Letter_Shortened());
  // 3 × 512 = 1536 bytes, shown as 1536 / 1024 = 1.50 KB.
  EXPECT_EQ("Image file 1.50 KB (" + path + ")", drive.Info_For_Treeview());
  EXPECT_EQ("Image file (" + path + "), 3 sectors, 1.50 KB", drive.Info());
  EXPECT_EQ("IMG", drive.Inherent_Extension());
  EXPECT_EQ(2, drive.DriveKind());

  // Letter case tells names apart, as the file system does; another spelling of the same file
  // is the same image.
  const std::string upper = Image("ID.img", 3 * 512);
  // IsEqualTo compares paths by the file they name, with letter case counting. It is false for
  // another drive class and throws for a tag that is not a path.
  EXPECT_FALSE(drive.IsEqualTo(TTaggedValue(upper), Drive_Class_Of<TImgFileDrive>));
  EXPECT_TRUE(drive.IsEqualTo(TTaggedValue(path), Drive_Class_Of<TImgFileDrive>));
  EXPECT_TRUE(drive.IsEqualTo(TTaggedValue(folder / "./id.img"), Drive_Class_Of<TImgFileDrive>));
  EXPECT_FALSE(drive.IsEqualTo(TTaggedValue(path + "x"), Drive_Class_Of<TImgFileDrive>));
  EXPECT_FALSE(drive.IsEqualTo(TTaggedValue(path), Drive_Class_Of<testing::TMemoryDrive>));
  EXPECT_THROW(drive.IsEqualTo(TTaggedValue(int64_t{256}), Drive_Class_Of<TImgFileDrive>),
               ENotifyException);

  EXPECT_EQ("Device read error (30)", drive.Info_Error_Code(30));
  EXPECT_EQ("Seek error (25)", drive.Info_Error_Code(25));
  EXPECT_EQ("Sector out of range (65284)", drive.Info_Error_Code(kErrOutOfRange));
}

TEST_F(ImgFileDrive, SplitImagesReadAcrossFragmentsAndListTheirSegments) {
  // 4096-byte fragments hold 8 sectors each. 12 × 4096 − 1024 = 48128 bytes makes 94 sectors, and
  // the last fragment holds 3072 bytes, which is 6 sectors.
  Set_Image_Fragment_Size(4096);
  const auto bytes = Pattern(12 * 4096 - 1024, 7);  // eleven full fragments and a partial one
  const std::string path = folder / "split.img";
  for (int i = 0; i < 12; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03d", i);
    // The first fragment keeps the image's own name; the later ones are split.001 to split.011.
    const std::string name = i == 0 ? path : folder / (std::string("split") + ext);
    const size_t from = static_cast<size_t>(i) * 4096;
    const size_t to = std::min(bytes.size(), from + 4096);
    Write_File(name, std::vector<uint8_t>(bytes.begin() + static_cast<long>(from),
                                          bytes.begin() + static_cast<long>(to)));
  }
  TImgFileDrive drive(path);
  Set_Image_Fragment_Size(kDefaultFragmentSize);
  ASSERT_TRUE(drive.Is_Open());
  EXPECT_EQ(static_cast<int64_t>(bytes.size() / 512), drive.Total_Sectors());
  std::vector<uint8_t> buf(4 * 512);
  uint16_t code = 0;
  ASSERT_TRUE(drive.Read(6, 4, buf.data(), code));  // sectors 6..9 straddle fragments 0 and 1
  EXPECT_EQ(0, std::memcmp(buf.data(), bytes.data() + 6 * 512, buf.size()));

  TDetailTable rows;
  drive.Info_Details_QVX_Table(rows);
  // Detail rows alternate label and value, so labels sit at even indices.
  auto value_of = [&](const std::string& label) {
    for (size_t i = 0; i + 1 < rows.size(); i += 2)
      if (rows[i] == label) return rows[i + 1];
    return std::string("(missing)");
  };
  EXPECT_EQ("True", value_of("Multi:"));
  EXPECT_EQ("read-only", value_of("Open mode:"));
  EXPECT_EQ("False", value_of("Compressed:"));
  EXPECT_EQ("12", value_of("Segments:"));
  // The first segment's label opens the tab block, and the last segment's value closes it.
  EXPECT_EQ(path + ", 8 sectors", value_of("<tab>Segment 0:"));
  EXPECT_EQ("", value_of("..."));
  // The middle of the segment list is replaced by an empty "..." row: segments 5 and 6 are left
  // out, while 7 and 11 are shown.
  EXPECT_EQ("(missing)", value_of("Segment 5:"));
  EXPECT_EQ("(missing)", value_of("Segment 6:"));
  EXPECT_EQ(folder / "split.007" + ", 8 sectors", value_of("Segment 7:"));
  EXPECT_EQ(folder / "split.011" + ", 6 sectors</tab>", value_of("Segment 11:"));
}

// Both the scoped read-write access mode and fmOpenReadWrite are in place. A written sector must
// read back through the drive and, once the drive is gone, be found in the file at the same
// offset, with the file size unchanged.
TEST_F(ImgFileDrive, WritesReachTheFileOnlyWhenACallerAsksForWriting) {
  const std::string path = Image("rw.img", 8 * 512);
  testing::TScopedAccessMode writing(am_ReadWrite);
  {
    TImgFileDrive drive(path, {}, fmOpenReadWrite);
    ASSERT_TRUE(drive.Is_Open());
    const auto sector = Pattern(512, 99);
    uint16_t code = 0;
    ASSERT_TRUE(drive.Write(3, 1, sector.data(), code)) << code;
    std::vector<uint8_t> back(512);
    ASSERT_TRUE(drive._Read(3, 1, back.data(), code));
    EXPECT_EQ(sector, back);
    TDetailTable rows;
    drive.Info_Details_QVX_Table(rows);
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "read-write"));
  }
  const auto file = testing::Read_File(path);
  ASSERT_EQ(8u * 512, file.size());
  EXPECT_EQ(Pattern(512, 99), std::vector<uint8_t>(file.begin() + 3 * 512, file.begin() + 4 * 512));
}

}  // namespace
}  // namespace quarvel
