// The output guard every writer opens its file through: only new names and regular files, never
// a device, FIFO, socket or folder, never a file of the drive being shown.
#include "foundation/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using testing::Read_File;
using ::testing::ThrowsMessage;
using testing::Write_File;

TFileId Id_Of(const std::string& Path) {
  struct stat st {};
  EXPECT_EQ(0, stat(Path.c_str(), &st)) << Path;
  return {st.st_dev, st.st_ino};
}

// A listening socket's file: Unix sockets live in the file system like FIFOs.
int Bind_Socket(const std::string& Path) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address)) << Path;
  return s;
}

class OutputFile : public ::testing::Test {
 protected:
  testing::TTempFolder folder;
  // The drive shown reads this image.
  const std::string image = folder / "shown.img";
};

TEST_F(OutputFile, RefusesAnythingButANewNameOrARegularFileOutsideTheDriveShown) {
  Write_File(image, testing::Pattern(2048, 1));
  const TProtectedFiles shown({image, folder / "missing-fragment.001"});
  ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0600));
  fs::create_directory(folder / "folder");
  fs::create_symlink(folder / "nothing-here", folder / "dangling");
  fs::create_symlink(image, folder / "to-image");
  fs::create_hard_link(image, folder / "same-image");
  const int sock = Bind_Socket(folder / "socket");
  testing::Age_Files(folder.Path());
  const auto before = testing::Folder_State(folder.Path());
  // Apart, so that ageing and recording the folder never touch the device itself.
  testing::TTempFolder devices;
  fs::create_symlink("/dev/null", devices / "to-null");

  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {folder / "fifo", "It is a FIFO; only regular files are written."},
      {folder / "folder", "It is a folder; only regular files are written."},
      {devices / "to-null", "It is a character device; only regular files are written."},
      {"/dev/null", "It is a character device; only regular files are written."},
      {folder / "socket", "It is a socket; only regular files are written."},
      {folder / "dangling", "It is a link to a file that does not exist."},
      {image, "It is a file of the drive being shown, which is never written to."},
      {folder / "to-image", "It is a file of the drive being shown, which is never written to."},
      {folder / "same-image", "It is a file of the drive being shown, which is never written to."},
  };
  for (const auto& c : cases) {
    const std::string& path = c.name;
    const std::string message = "Cannot create file \"" + path + "\". " + c.reason;
    EXPECT_THAT([&] { TOutputFile out(path, shown); }, ThrowsMessage<EFCreateError>(message));
    EXPECT_THAT([&] { Check_Output_Name(path, shown); }, ThrowsMessage<EFCreateError>(message));
  }
  // Nothing was created, emptied or touched; the dangling link still points nowhere.
  EXPECT_EQ(before, testing::Folder_State(folder.Path()));
  EXPECT_FALSE(fs::exists(folder / "nothing-here"));
  close(sock);
}

TEST_F(OutputFile, WritesANewNameOrEmptiesARegularFileFirst) {
  Write_File(image, testing::Pattern(2048, 1));
  const TProtectedFiles shown({image});
  const std::string longer = folder / "longer.qvd";
  Write_File(longer, testing::Pattern(5000, 2));
  const std::string target = folder / "target.qvd";
  Write_File(target, testing::Pattern(100, 3));
  fs::create_symlink(target, folder / "to-target");
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};

  for (const std::string name : {"new.qvd", "longer.qvd", "to-target"}) {
    const std::string path = folder / name;
    EXPECT_NO_THROW(Check_Output_Name(path, shown)) << name;
    TOutputFile out(path, shown);
    out.Write(bytes.data(), bytes.size());
    out.Close();
    EXPECT_EQ(bytes, Read_File(path)) << name;
  }
  // A link leads to its file, which took the bytes; the link itself stays a link.
  EXPECT_EQ(bytes, Read_File(target));
  EXPECT_TRUE(fs::is_symlink(folder / "to-target"));
  EXPECT_EQ(testing::Pattern(2048, 1), Read_File(image));
}

TEST_F(OutputFile, ProtectedFilesAreFilesNotNames) {
  Write_File(image, testing::Pattern(512, 1));
  const TProtectedFiles shown({image, folder / "absent"});
  EXPECT_TRUE(shown.Contains(Id_Of(image)));
  // Moved away, the file is still the one the drive reads; a new file under its old name is not.
  fs::rename(image, folder / "moved.img");
  EXPECT_TRUE(shown.Contains(Id_Of(folder / "moved.img")));
  Write_File(image, testing::Pattern(512, 2));
  EXPECT_FALSE(shown.Contains(Id_Of(image)));
  EXPECT_FALSE(TProtectedFiles().Contains(Id_Of(image)));
}

TEST_F(OutputFile, WritesAfterCloseAreErrors) {
  TOutputFile out(folder / "x.bin", {});
  out.Close();
  const uint8_t byte = 7;
  EXPECT_THROW(out.Write(&byte, 1), EWriteError);
  EXPECT_THROW(out.Close(), EWriteError);
  EXPECT_EQ(-1, out.Handle());
}

}  // namespace
}  // namespace quarvel
