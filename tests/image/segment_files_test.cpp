#include "image/segment_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TScriptedInteraction;
using testing::TTempFolder;

TEST(SegmentFileName, CountsDecimalThenBase36) {
  const struct {
    const char* prev;
    int64_t n;
    const char* expected;
  } cases[] = {
      {"image.img", 1, "image.001"},
      {"image.001", 2, "image.002"},
      {"image.img", 999, "image.999"},
      {"image.999", 1000, "image.A00"},
      {"image.A00", 1001, "image.A01"},
      {"image.img", 1035, "image.A0Z"},
      {"image.img", 1036, "image.A10"},
      {"image.img", 34695, "image.ZZZ"},
      {"image.img", 34696, "image.1000"},
      // The extension belongs to the name part; a dotted folder is left alone.
      {"/data/v1.2/image", 7, "/data/v1.2/image.007"},
      {"/data/v1.2/image.tar.img", 12, "/data/v1.2/image.tar.012"},
      // A fragment found under another name hands its own base on.
      {"/other/part.001", 2, "/other/part.002"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Segment_File_Name(c.prev, c.n)) << c.prev;
  EXPECT_THROW(Segment_File_Name("image.img", 0), EAssertionFailed);
}

TEST(SegmentFileName, PathParts) {
  const struct {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
  } cases[] = {
      {"/a/b.c/image.img", "/a/b.c/", "image.img", ".img"},
      {"image", "", "image", ""},
      {"/a/b.c/image", "/a/b.c/", "image", ""},
      {"/image.", "/", "image.", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.path, Extract_File_Path(c.name)) << c.name;
    EXPECT_EQ(c.file, Extract_File_Name(c.name)) << c.name;
    EXPECT_EQ(c.ext, Extract_File_Ext(c.name)) << c.name;
  }
  EXPECT_EQ("/a/b.c/image", Change_File_Ext("/a/b.c/image.img", ""));
}

class SegmentQuestions : public ::testing::Test {
 protected:
  TTempFolder dir;
  TScriptedInteraction ui;
};

TEST_F(SegmentQuestions, EnsureDirectoryAsksOnlyForMissingFolders) {
  EXPECT_TRUE(Ensure_Directory(dir.Path()));
  EXPECT_TRUE(Ensure_Directory(""));
  EXPECT_TRUE(ui.Messages.empty());

  const std::string missing = dir / "a/b/";
  const struct {
    int answer;
    bool result;
    bool created;
  } cases[] = {{mrCancel, false, false}, {mrIgnore, true, false}, {mrYes, true, true}};
  for (const auto& c : cases) {
    ui.Messages.clear();
    ui.Answer(c.answer);
    EXPECT_EQ(c.result, Ensure_Directory(missing)) << c.answer;
    EXPECT_EQ(c.created, std::filesystem::is_directory(missing)) << c.answer;
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_EQ("Path '" + missing + "' does not exist. Create?", ui.Messages[0].Msg);
    EXPECT_EQ(TMsgDlgType::mtWarning, ui.Messages[0].Kind);
    EXPECT_EQ(mbYes | mbCancel | mbIgnore, ui.Messages[0].Buttons);
  }
}

TEST_F(SegmentQuestions, EnsureDirectoryAsksAgainWhileTheFolderCannotBeMade) {
  // A file stands where the folder should go, so Yes cannot help.
  testing::Write_File(dir / "blocker", {1});
  ui.Answer(mrYes);
  ui.Answer(mrCancel);
  EXPECT_FALSE(Ensure_Directory(dir / "blocker/sub"));
  EXPECT_EQ(2u, ui.Messages.size());
}

TEST_F(SegmentQuestions, FreeSpaceThatSufficesPassesSilently) {
  std::string name = dir / "image.img";
  EXPECT_TRUE(Check_Free_Space(name, 0));
  EXPECT_TRUE(Check_Free_Space(name, 4096));
  // A folder that is not there has no free space to read: nothing to object to.
  std::string nowhere = dir / "missing/image.img";
  EXPECT_TRUE(Check_Free_Space(nowhere, std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(SegmentQuestions, NotEnoughRoomAsksForAnotherPath) {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  std::string name = dir / "image.img";
  ui.Answer(mrCancel);
  EXPECT_FALSE(Check_Free_Space(name, kHuge));
  EXPECT_EQ(dir / "image.img", name);
  ASSERT_EQ(1u, ui.Messages.size());
  const TMessageRequest& question = ui.Messages[0];
  EXPECT_EQ(TMsgDlgType::mtWarning, question.Kind);
  EXPECT_EQ(mbYes | mbCancel | mbIgnore, question.Buttons);
  const std::string head = "File '" + name + "' is too large for drive ";
  const std::string tail = ". \rDo you want to select another path?";
  ASSERT_THAT(question.Msg, StartsWith(head));
  ASSERT_GT(question.Msg.size(), head.size() + tail.size());
  EXPECT_EQ(tail, question.Msg.substr(question.Msg.size() - tail.size()));
  // In place of a drive letter stands the mount point the folder is on: one of its ancestors.
  const std::string drive =
      question.Msg.substr(head.size(), question.Msg.size() - head.size() - tail.size());
  const std::string real_dir = std::filesystem::canonical(dir.Path());
  EXPECT_THAT(real_dir, StartsWith(drive));

  // Yes lets the user pick another name, then checks again; Ignore accepts it.
  ui.Messages.clear();
  ui.Answer(mrYes);
  ui.Answer_File(dir / "elsewhere.img");
  ui.Answer(mrIgnore);
  EXPECT_TRUE(Check_Free_Space(name, kHuge));
  EXPECT_EQ(dir / "elsewhere.img", name);
  ASSERT_EQ(2u, ui.Messages.size());
  EXPECT_THAT(ui.Messages[1].Msg, StartsWith("File '" + (dir / "elsewhere.img") + "'"));
  ASSERT_EQ(1u, ui.FileDialogs.size());
  EXPECT_TRUE(ui.FileDialogs[0].Save);
}

TEST_F(SegmentQuestions, FragmentDialogs) {
  std::string name = dir / "image.007";
  ui.Answer_File(std::nullopt);
  EXPECT_FALSE(Ask_Save_Segment_Name(name));
  EXPECT_EQ(dir / "image.007", name);
  ui.Answer_File(std::nullopt);
  EXPECT_FALSE(Ask_Select_Segment(name));
  EXPECT_EQ(dir / "image.007", name);
  ASSERT_EQ(2u, ui.FileDialogs.size());

  const TFileDialogRequest& save = ui.FileDialogs[0];
  EXPECT_TRUE(save.Save);
  EXPECT_EQ("Save multiple image file segment as...", save.Title);
  EXPECT_EQ(dir.Path() + "/", save.Folder);
  EXPECT_EQ("image.007", save.FileName);
  EXPECT_EQ("007", save.DefaultExt);
  EXPECT_EQ("image fragments (image.*)|image.*|All files (*.*)|*.*", save.Filter);
  EXPECT_FALSE(save.MustExist);

  const TFileDialogRequest& open = ui.FileDialogs[1];
  EXPECT_FALSE(open.Save);
  EXPECT_EQ("Select multiple image file segment '" + name + "'", open.Title);
  EXPECT_EQ(dir.Path() + "/", open.Folder);
  EXPECT_EQ("image.007", open.FileName);
  EXPECT_EQ("", open.DefaultExt);
  EXPECT_EQ("image fragments (image.*)|image.*|All files (*.*)|*.*", open.Filter);
  EXPECT_TRUE(open.MustExist);

  ui.Answer_File("/mnt/other/part.007");
  EXPECT_TRUE(Ask_Select_Segment(name));
  EXPECT_EQ("/mnt/other/part.007", name);
}

// A new image's segment files are made through the output guard: a regular file of that name
// is emptied, a new name created, and a device, FIFO or folder found there is refused.
TEST(CreateSegmentFile, OnlyRegularFilesOrNewNames) {
  TTempFolder dir;
  testing::Write_File(dir / "old.001", testing::Pattern(5000, 1));
  EXPECT_TRUE(Create_Segment_File(dir / "old.001"));
  EXPECT_EQ(0u, std::filesystem::file_size(dir / "old.001"));
  EXPECT_TRUE(Create_Segment_File(dir / "new.001"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.001"));

  // A device under a segment's name, reached through a link: opening it for writing works, so
  // only a look at what was opened keeps it out.
  std::filesystem::create_symlink("/dev/null", dir / "null.001");
  EXPECT_FALSE(Create_Segment_File(dir / "null.001"));
  ASSERT_EQ(0, mkfifo((dir / "pipe.001").c_str(), 0600));
  // With a reader on the FIFO a write-only open would succeed.
  const int reader = open((dir / "pipe.001").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(Create_Segment_File(dir / "pipe.001"));
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.001"));
  std::filesystem::create_directory(dir / "folder.001");
  EXPECT_FALSE(Create_Segment_File(dir / "folder.001"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.001"));
}

TEST(HandleFileSize, SizeOfAnOpenFileOrZero) {
  TTempFolder dir;
  testing::Write_File(dir / "f", testing::Pattern(5000, 1));
  const int h = open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(h, 0);
  EXPECT_EQ(5000, Handle_File_Size(h));
  close(h);
  EXPECT_EQ(0, Handle_File_Size(h));
  EXPECT_EQ(0, Handle_File_Size(-1));
}

}  // namespace
}  // namespace quarvel
