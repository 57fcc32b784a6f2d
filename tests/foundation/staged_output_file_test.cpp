// Files that appear under their name only when complete: refused names are refused as by the
// output guard, a failed write leaves the earlier file (or nothing) under the name and no
// temporary file beside it.
#include "foundation/staged_output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using testing::Pattern;
using testing::Read_File;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;
using testing::Write_File;

size_t Files_In(const std::string& Folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(Folder), {}));
}

// Limits the size of files this process writes, as a full disk would; writes past it fail with
// "File too large" instead of the signal that would end the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &fSaved);
    fHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fSaved;
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fSaved);
    std::signal(SIGXFSZ, fHandler);
  }

 private:
  rlimit fSaved{};
  void (*fHandler)(int);
};

class StagedOutputFile : public ::testing::Test {
 protected:
  testing::TTempFolder folder;
  const std::string image = folder / "shown.img";
};

TEST_F(StagedOutputFile, RefusesWhatTheGuardRefusesAndFoldersItCannotWriteIn) {
  Write_File(image, Pattern(1024, 1));
  const TProtectedFiles shown({image});
  ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0600));
  fs::create_directory(folder / "folder");
  fs::create_symlink(image, folder / "to-image");
  testing::TTempFolder other;
  const std::string unwritable = testing::Unwritable_Folder(other.Path());
  struct TCase {
    std::string name;
    std::string reason;
  };
  std::vector<TCase> cases = {
      {folder / "fifo", "It is a FIFO; only regular files are written."},
      {folder / "folder", "It is a folder; only regular files are written."},
      {"/dev/null", "It is a character device; only regular files are written."},
      {image, "It is a file of the drive being shown, which is never written to."},
      {folder / "to-image", "It is a file of the drive being shown, which is never written to."},
      {folder / "no-such-folder/x.txt", "No such file or directory"},
  };
  if (!unwritable.empty()) cases.push_back({unwritable + "/x.txt", "Permission denied"});
  testing::Age_Files(folder.Path());
  const auto before = testing::Folder_State(folder.Path());
  for (const TCase& c : cases) {
    EXPECT_THAT([&] { TStagedOutputFile out(c.name, shown); },
                ThrowsMessage<EFCreateError>("Cannot create file \"" + c.name + "\". " + c.reason));
  }
  EXPECT_EQ(before, testing::Folder_State(folder.Path()));
}

TEST_F(StagedOutputFile, AppearsWhenCommittedAndKeepsAReplacedFilesPermissions) {
  const std::string target = folder / "old.txt";
  Write_File(target, Pattern(5000, 2));
  chmod(target.c_str(), 0640);
  fs::create_symlink(target, folder / "link.txt");
  const std::vector<uint8_t> bytes = {'a', 'b', '\r', '\n'};
  for (const char* name : {"new.txt", "old.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    const auto earlier = Read_File(path);
    TStagedOutputFile out(path, {});
    out.Write(bytes.data(), bytes.size());
    // Until the commit the name shows what was there before.
    EXPECT_EQ(earlier, Read_File(path));
    out.Commit();
    EXPECT_EQ(bytes, Read_File(path));
  }
  // The link still leads to the file, which was replaced; nothing else is left in the folder.
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
  EXPECT_EQ(bytes, Read_File(target));
  struct stat st {};
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ(3u, Files_In(folder.Path()));
}

TEST_F(StagedOutputFile, AFailedWriteOrAWriterThatStopsLeavesTheNameAsItWas) {
  const std::string kept = folder / "kept.txt";
  Write_File(kept, Pattern(100, 3));
  const std::vector<uint8_t> big(4096, 'x');
  for (const std::string& path : {kept, folder / "new.txt"}) {
    SCOPED_TRACE(path);
    const bool existed = fs::exists(path);
    {
      TFileSizeLimit limit(1000);
      TStagedOutputFile out(path, {});
      EXPECT_THAT([&] { out.Write(big.data(), big.size()); },
                  ThrowsMessage<EWriteError>(StartsWith("Cannot write file \"" + path + "\". ")));
    }
    {
      // An error of the writer itself: the file is dropped unfinished.
      TStagedOutputFile out(path, {});
      out.Write(big.data(), 10);
    }
    EXPECT_EQ(existed, fs::exists(path));
  }
  EXPECT_EQ(Pattern(100, 3), Read_File(kept));
  EXPECT_EQ(1u, Files_In(folder.Path()));
}

TEST_F(StagedOutputFile, ANameThatBecameAFifoMeanwhileIsNotReplaced) {
  const std::string path = folder / "late.txt";
  TStagedOutputFile out(path, {});
  out.Write("x", 1);
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  EXPECT_THAT([&] { out.Commit(); }, ThrowsMessage<EFCreateError>(StartsWith(
                                         "Cannot create file \"" + path + "\". It is a FIFO")));
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(1u, Files_In(folder.Path()));
}

}  // namespace
}  // namespace quarvel
