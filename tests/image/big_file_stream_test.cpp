/*
 * Tests a stream that spreads one image over a chain of fragment files. The first fragment has the
 * given name and the rest are named .001, .002 and so on. A scripted interaction stands in for the
 * user: it answers file dialogs and message boxes in the order queued and records what was shown.
 * The tests run from the abstract 64-bit stream's seek rules, through finding a chain on open and
 * failing to open, to read-only use, creating, cached writes, resizing and write failures. Many
 * checks compare the folder's state before and after, or compare the stream against a plain byte
 * vector.
 */
#include "image/big_file_stream.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <optional>

#include "fixtures/scripted_interaction.h"
#include "foundation/exceptions.h"
#include "image/segment_files.h"
#include "fixtures/test_files.h"

namespace quarvel {
namespace {

using ::testing::HasSubstr;
using testing::Pattern;
using testing::Read_File;
using ::testing::ThrowsMessage;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;

// Fragment size for most tests, small enough that a few KiB already span several files.
constexpr int64_t kSeg = 4096;
namespace fs = std::filesystem;

// The least a stream has to say for itself; shows what the abstract stream gives every format.
class TBareStream : public TStream64 {
 public:
  // fSize64 is the base class's size. Since Read returns 0, the stream has a size but delivers no
  // data.
  explicit TBareStream(int64_t size) { fSize64 = size; }
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t) override { return 0; }
  std::string GetSegmentName(int32_t) override { return {}; }
  int64_t GetSegmentSize(int32_t) override { return fSize64; }
};

TEST(Stream64, Seek64Rules) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t offset;
    uint16_t origin;
    int64_t result;
    int64_t position;
  } cases[] = {
      {5, 0, 5, 5},   {5, 1, 15, 15},     {-10, 2, 90, 90}, {50, 2, 150, 150},
      {-10, 1, 0, 0}, {-1, 0, -1, 0},     {-11, 1, -1, 0},  {-101, 2, -1, 0},
      {0, 3, -1, 0},  {0, 0xFFFF, -1, 0}, {kMax, 2, -1, 0}, {kMax, 0, kMax, kMax},
  };
  // Each case starts from position 10 in a 100-byte stream, with origins 0, 1 and 2 counting from
  // the start, the current position and the end. A target past the end is allowed. A negative
  // target, an unknown origin or an overflowing sum (kMax from the end) returns -1 and leaves the
  // position at 0, not at 10.
  for (const auto& c : cases) {
    TBareStream s(100);
    ASSERT_EQ(10, s.Seek64(10, 0));
    EXPECT_EQ(c.result, s.Seek64(c.offset, c.origin)) << c.offset << " from " << c.origin;
    EXPECT_EQ(c.position, s.Position64()) << c.offset << " from " << c.origin;
  }
}

TEST(Stream64, SizeKeepsThePositionAnd32BitSeekRefusesFarPositions) {
  // 2^40 bytes does not fit the 32-bit Seek, so asking it for the end throws ERangeError, while
  // the soEnd overload returns the 64-bit size. A near position such as 7 still works through
  // Seek.
  TBareStream s(int64_t{1} << 40);
  s.Set_Position64(7);
  EXPECT_EQ(int64_t{1} << 40, s.Size64());
  EXPECT_EQ(7, s.Position64());
  EXPECT_EQ(7, s.Seek(0, 1));
  EXPECT_EQ(-1, s.Seek(-8, 1));
  EXPECT_THROW(s.Seek(0, 2), ERangeError);
  EXPECT_EQ(int64_t{1} << 40, s.Seek(int64_t{0}, TSeekOrigin::soEnd));

  EXPECT_EQ("Abstract TStream64", s.Info());
  EXPECT_EQ(1, s.Segment_Count());
  EXPECT_FALSE(s.ReadOnly());
  // Read_Bytes asserts because 5 + 6 exceeds the 10-byte buffer. ReadBuffer throws EReadError
  // because Read delivers 0 of the 1 byte asked for.
  std::vector<uint8_t> buffer(10);
  EXPECT_THROW(s.Read_Bytes(buffer, 5, 6), EAssertionFailed);
  EXPECT_THROW(s.ReadBuffer(buffer.data(), 1), EReadError);
}

class BigFileStream : public ::testing::Test {
 protected:
  std::string Name(const std::string& file) const { return dir / file; }
  // Reads from the start in 3000-byte chunks until Read returns 0. Since 3000 does not divide
  // 4096, chunks straddle fragment boundaries; the last, empty read adds nothing.
  std::vector<uint8_t> Read_All(TStream64& s) {
    std::vector<uint8_t> bytes;
    s.Seek64(0, 0);
    std::vector<uint8_t> chunk(3000);  // not a divisor of the fragment size
    for (;;) {
      const int32_t got = s.Read(chunk.data(), static_cast<int32_t>(chunk.size()));
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
      if (got == 0) break;
    }
    return bytes;
  }
  void Write_All(TStream64& s, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const auto step = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 32768));
      ASSERT_EQ(step, s.Write(bytes.data() + done, step));
      done += step;
    }
  }

  TTempFolder dir;
  // Every stream opened in a test takes the queued answers in order, and each dialog and message
  // shown is recorded here.
  TScriptedInteraction ui;
};

// Fragment chains as they are found on disk: which files exist, what the user answers when
// one is missing, and which segments the stream ends up with.
TEST_F(BigFileStream, FragmentChains) {
  struct File {
    const char* name;
    int64_t size;
  };
  // Answers are queued for file dialogs, where nullopt means cancelled. Segments are the file
  // names the chain should hold, size is the total stream size, and segment_size is the fragment
  // size the stream settles on.
  const struct {
    const char* what;
    std::vector<File> files;
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> segments;
    int64_t size;
    int64_t segment_size;
  } cases[] = {
      {"larger than a fragment: one file",
       {{"image.img", kSeg + 1}, {"image.001", kSeg}},
       {},
       {"image.img"},
       kSeg + 1,
       kSingleFileSegmentSize},
      {"smaller than a fragment: one file, more may follow",
       {{"image.img", 100}, {"image.001", kSeg}},
       {},
       {"image.img"},
       100,
       kSeg},
      {"three fragments, the last one partial",
       {{"image.img", kSeg}, {"image.001", kSeg}, {"image.002", 1000}},
       {},
       {"image.img", "image.001", "image.002"},
       2 * kSeg + 1000,
       kSeg},
      {"exactly one fragment long: asks for .001, cancelled",
       {{"image.img", kSeg}},
       {std::nullopt},
       {"image.img"},
       kSeg,
       kSeg},
      {"full last fragment: asks for the next one",
       {{"image.img", kSeg}, {"image.001", kSeg}},
       {std::nullopt},
       {"image.img", "image.001"},
       2 * kSeg,
       kSeg},
      {"missing middle fragment, cancelled: later ones are not used",
       {{"image.img", kSeg}, {"image.002", kSeg}},
       {std::nullopt},
       {"image.img"},
       kSeg,
       kSeg},
      {"shorter middle fragment ends the chain",
       {{"image.img", kSeg}, {"image.001", 1000}, {"image.002", kSeg}},
       {},
       {"image.img", "image.001"},
       kSeg + 1000,
       kSeg},
      {"longer middle fragment ends the chain; its surplus cannot be addressed",
       {{"image.img", kSeg}, {"image.001", kSeg + 500}, {"image.002", kSeg}},
       {},
       {"image.img", "image.001"},
       2 * kSeg,
       kSeg},
      {"fragment located elsewhere hands its name on",
       {{"image.img", kSeg}, {"other/part.001", kSeg}, {"other/part.002", 10}},
       {"other/part.001"},
       {"image.img", "other/part.001", "other/part.002"},
       2 * kSeg + 10,
       kSeg},
      {"a folder named like a fragment is no fragment",
       {{"image.img", kSeg}, {"image.001/x", 1}},
       {std::nullopt},
       {"image.img"},
       kSeg,
       kSeg},
  };
  // Each file gets its own pattern seed, so bytes read from the wrong fragment would not match.
  // Across the cases, a first file longer than a fragment is the whole image with
  // kSingleFileSegmentSize. Otherwise the chain goes on while fragments are exactly kSeg long, a
  // full last fragment prompts for the next name, and a fragment of any other length ends the
  // chain.
  uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder case_dir;
    std::vector<uint8_t> expected;
    for (const auto& f : c.files) {
      fs::create_directories(fs::path(case_dir / f.name).parent_path());
      const auto bytes = Pattern(static_cast<size_t>(f.size), seed++);
      Write_File(case_dir / f.name, bytes);
      // Only files in the chain add to the expected bytes, each cut to the fragment size. A
      // 4596-byte middle fragment therefore contributes 4096.
      if (std::find(c.segments.begin(), c.segments.end(), f.name) != c.segments.end())
        expected.insert(expected.end(), bytes.begin(),
                        bytes.begin() + std::min<int64_t>(f.size, c.segment_size));
    }
    // Answers are queued before the stream opens, and dialogs recorded by earlier cases are
    // cleared so that the count below belongs to this case.
    for (const auto& a : c.answers) ui.Answer_File(a ? std::optional(case_dir / *a) : a);
    ui.FileDialogs.clear();

    TBigFileStream s(case_dir / "image.img", fmOpenRead, kSeg, 0);
    EXPECT_EQ(c.answers.size(), ui.FileDialogs.size());
    ASSERT_EQ(static_cast<int32_t>(c.segments.size()), s.Segment_Count());
    int64_t sum = 0;
    for (int32_t i = 0; i < s.Segment_Count(); ++i) {
      EXPECT_EQ(case_dir / c.segments[i], s.GetSegmentName(i)) << i;
      sum += s.GetSegmentSize(i);
    }
    // An index one past the last segment gives an empty name.
    EXPECT_EQ("", s.GetSegmentName(s.Segment_Count()));
    EXPECT_EQ(c.size, s.Size64());
    EXPECT_EQ(c.size, sum);
    EXPECT_EQ(c.segment_size, s.Segment_Size());
    EXPECT_EQ(expected, Read_All(s));
  }
}

// A full first fragment with no .001 makes the stream ask for .001 once. The dialog's title and
// filter are built from the image name.
TEST_F(BigFileStream, AskingForAMissingFragment) {
  Write_File(Name("image.img"), Pattern(kSeg, 1));
  ui.Answer_File(std::nullopt);
  TBigFileStream s(Name("image.img"), fmOpenRead | fmShareDenyNone, kSeg, 0);
  ASSERT_EQ(1u, ui.FileDialogs.size());
  EXPECT_EQ("Select multiple image file segment '" + Name("image.001") + "'",
            ui.FileDialogs[0].Title);
  EXPECT_TRUE(ui.FileDialogs[0].MustExist);
  EXPECT_EQ("image fragments (image.*)|image.*|All files (*.*)|*.*", ui.FileDialogs[0].Filter);
}

TEST_F(BigFileStream, FragmentNamesGoOnInBase36AfterTheThousandth) {
  // One-byte fragments: the chain runs through .999 into .A00 and ends at the empty .A01.
  Write_File(Name("image.img"), {1});
  // Segment_File_Name gives the n-th fragment's name; n runs through 1000, the fragment stored at
  // index 1000.
  for (int n = 1; n <= 1000; ++n) Write_File(Segment_File_Name(Name("image.img"), n), {2});
  Write_File(Name("image.A01"), {});
  TBigFileStream s(Name("image.img"), fmOpenRead, 1, 0);
  // The image, 1000 one-byte fragments and the empty .A01 make 1002 segments holding 1 + 1000 =
  // 1001 bytes. The empty fragment is shorter than the fragment size and ends the chain.
  EXPECT_EQ(1002, s.Segment_Count());
  EXPECT_EQ(Name("image.999"), s.GetSegmentName(999));
  EXPECT_EQ(Name("image.A00"), s.GetSegmentName(1000));
  EXPECT_EQ(Name("image.A01"), s.GetSegmentName(1001));
  EXPECT_EQ(1001, s.Size64());
  EXPECT_EQ(1, s.GetSegmentSize(1000));
  EXPECT_EQ(0, s.GetSegmentSize(1001));
}

TEST_F(BigFileStream, ReadsAcrossFragmentsAndPastTheEnd) {
  const auto a = Pattern(kSeg, 1), b = Pattern(kSeg, 2), c = Pattern(1000, 3);
  Write_File(Name("image.img"), a);
  Write_File(Name("image.001"), b);
  Write_File(Name("image.002"), c);
  TBigFileStream s(Name("image.img"), fmOpenRead, kSeg, 0);

  std::vector<uint8_t> buf(kSeg + 200);
  // The read starts 100 bytes before the first boundary and asks for kSeg + 200 bytes. It takes
  // 100 bytes from image.img, all 4096 of image.001 and 100 of image.002, ending at 2 * kSeg +
  // 100.
  s.Seek64(kSeg - 100, 0);
  EXPECT_EQ(kSeg - 100, s.Position64());
  EXPECT_EQ(Name("image.img"), s.Current_Segment_Name());
  ASSERT_EQ(kSeg + 200, s.Read(buf.data(), kSeg + 200));
  EXPECT_TRUE(std::equal(a.end() - 100, a.end(), buf.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), buf.begin() + 100));
  EXPECT_TRUE(std::equal(c.begin(), c.begin() + 100, buf.begin() + 100 + kSeg));
  EXPECT_EQ(2 * kSeg + 100, s.Position64());
  EXPECT_EQ(Name("image.002"), s.Current_Segment_Name());

  // A read running past the end stops there; beyond it nothing comes.
  EXPECT_EQ(900, s.Read(buf.data(), 2000));
  // The 900 bytes left in image.002 bring the position to its end, 2 * kSeg + 1000.
  EXPECT_EQ(2 * kSeg + 1000, s.Position64());
  EXPECT_EQ(0, s.Read(buf.data(), 10));
  // A position past the end names no segment. Reads there, and reads of zero or negative counts,
  // return 0.
  s.Seek64(kSeg * 3 + 5, 0);
  EXPECT_EQ("", s.Current_Segment_Name());
  EXPECT_EQ(0, s.Read(buf.data(), 10));
  EXPECT_EQ(0, s.Read(buf.data(), 0));
  EXPECT_EQ(0, s.Read(buf.data(), -5));
}

TEST_F(BigFileStream, OpenFailuresAreClearErrors) {
  fs::create_directory(Name("folder.img"));
  mkfifo(Name("pipe.img").c_str(), 0644);
  // A plain file used as a folder in a path gives ENOTDIR.
  Write_File(Name("plain"), {1});
  const struct {
    std::string name;
    uint16_t mode;
    int error;
    std::string text;
  } cases[] = {
      {Name("missing.img"), fmOpenRead, ENOENT, "No such file or directory"},
      {Name("folder.img"), fmOpenRead, EISDIR, "Is a directory"},
      {Name("folder.img"), fmOpenReadWrite, EISDIR, "Is a directory"},
      // A pipe would block a plain open until a writer came; it is refused at once.
      {Name("pipe.img"), fmOpenRead, ENOTSUP, "Operation not supported"},
      {Name("plain/image.img"), fmOpenRead, ENOTDIR, "Not a directory"},
      {Name("plain"), 0x0003, EINVAL, "Invalid argument"},
  };
  // Each failure is an EFOpenErrorCode whose text follows the file name with the system's message
  // for the error number, while its class name still reads EFOpenError.
  for (const auto& c : cases) {
    try {
      TBigFileStream s(c.name, c.mode, kSeg, 0);
      ADD_FAILURE() << c.name << " opened";
    } catch (const EFOpenErrorCode& e) {
      EXPECT_EQ("Cannot open file " + c.name + ". " + c.text + ".", e.Message());
      EXPECT_EQ(c.error, e.ErrorCode) << c.name;
      EXPECT_STREQ("EFOpenError", e.ClassName());
    }
  }
}

TEST_F(BigFileStream, UnreadableFilesAreClearErrors) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  Write_File(Name("image.img"), Pattern(kSeg, 1));
  Write_File(Name("image.001"), Pattern(10, 2));
  // With .001 unreadable, opening image.img fails while following the chain, and the error names
  // the fragment.
  chmod(Name("image.001").c_str(), 0);
  EXPECT_THAT(
      ([&] { TBigFileStream s(Name("image.img"), fmOpenRead, kSeg, 0); }),
      ThrowsMessage<EFOpenError>("Cannot open file " + Name("image.001") + ". Permission denied."));
  // A read-only first fragment makes a read-write open fail with EACCES.
  chmod(Name("image.img").c_str(), 0444);
  try {
    TBigFileStream s(Name("image.img"), fmOpenReadWrite, kSeg, 0);
    ADD_FAILURE() << "opened for writing";
  } catch (const EFOpenErrorCode& e) {
    EXPECT_EQ(EACCES, e.ErrorCode);
  }
}

// Opening and reading never changes a file: not its bytes, not its time, and no file appears.
TEST_F(BigFileStream, OpeningAndReadingLeavesFilesAlone) {
  Write_File(Name("single.img"), Pattern(3 * kSeg + 17, 1));
  Write_File(Name("multi.img"), Pattern(kSeg, 2));
  Write_File(Name("multi.001"), Pattern(kSeg, 3));
  Write_File(Name("multi.002"), Pattern(100, 4));
  Write_File(Name("full.img"), Pattern(kSeg, 5));
  // Files are aged first, so any write or time change made on open shows up as a difference in the
  // folder state.
  testing::Age_Files(dir.Path());
  const auto before = testing::Folder_State(dir.Path());

  // Read and read-write access, each with and without fmShareDenyNone, are tried on a single file,
  // a chain and a full one-fragment file.
  for (const uint16_t mode : {fmOpenRead, uint16_t(fmOpenRead | fmShareDenyNone), fmOpenReadWrite,
                              uint16_t(fmOpenReadWrite | fmShareDenyNone)}) {
    for (const char* name : {"single.img", "multi.img", "full.img"}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      // full.img is exactly one fragment long, so each open asks for .001, and a cancel is queued
      // every time.
      if (std::string(name) == "full.img") ui.Answer_File(std::nullopt);
      TBigFileStream s(Name(name), mode, kSeg, 0);
      EXPECT_EQ(Mode_Access(mode) == fmOpenRead, s.ReadOnly());
      const auto bytes = Read_All(s);
      EXPECT_EQ(s.Size64(), static_cast<int64_t>(bytes.size()));
      std::vector<uint8_t> buf(500);
      // Ten bytes before the end, a read gives exactly 10 bytes even though 500 are asked for.
      s.Seek64(-10, 2);
      EXPECT_EQ(10, s.Read(buf.data(), 500));
      // Flush and Update with nothing written must leave the files as they are.
      s.Flush();
      s.Update();
      // A read-only stream holds its first fragment open with read-only access, as the
      // descriptor's flags show.
      if (Mode_Access(mode) == fmOpenRead) {
        const int h = s.Segment_Handle(0, 'r');
        ASSERT_GE(h, 0);
        EXPECT_EQ(O_RDONLY, fcntl(h, F_GETFL) & O_ACCMODE);
      }
    }
  }
  EXPECT_EQ(before, testing::Folder_State(dir.Path()));
}

TEST_F(BigFileStream, ReadOnlyStreamsRefuseToWrite) {
  Write_File(Name("image.img"), Pattern(100, 1));
  testing::Age_Files(dir.Path());
  const auto before = testing::Folder_State(dir.Path());
  {
    TBigFileStream s(Name("image.img"), fmOpenRead | fmShareDenyNone, kSeg, 0);
    ASSERT_TRUE(s.ReadOnly());
    const auto bytes = Pattern(50, 2);
    // Writes return 0 both inside the file and far past its end, and no handle for writing is
    // handed out. Neither shrinking nor growing is allowed, so size and segment count stay as they
    // were.
    EXPECT_EQ(0, s.Write(bytes.data(), 50));
    s.Seek64(5 * kSeg, 0);
    EXPECT_EQ(0, s.Write(bytes.data(), 50));
    EXPECT_EQ(-1, s.Segment_Handle(3, 'w'));
    EXPECT_THAT(
        [&] { s.SetSize64(10); },
        ThrowsMessage<EStreamError>("Cannot change size of read-only stream " + Name("image.img")));
    EXPECT_THROW(s.SetSize64(10 * kSeg), EStreamError);
    EXPECT_EQ(100, s.Size64());
    EXPECT_EQ(1, s.Segment_Count());
  }
  EXPECT_EQ(before, testing::Folder_State(dir.Path()));
}

TEST_F(BigFileStream, CreatingMakesAnEmptyReadWriteFile) {
  Write_File(Name("old.img"), Pattern(5000, 1));
  for (const char* name : {"new.img", "old.img"}) {
    // fmCreate truncates an existing file to 0 bytes, as old.img shows. The stream then reports
    // read-write mode and gives its file name as Info.
    TBigFileStream s(Name(name), fmCreate, kSeg, 0);
    EXPECT_EQ(fmOpenReadWrite, s.Open_Mode());
    EXPECT_FALSE(s.ReadOnly());
    EXPECT_EQ(0, s.Size64());
    EXPECT_EQ(Name(name), s.Info());
    EXPECT_TRUE(fs::is_regular_file(Name(name)));
    EXPECT_EQ(0u, fs::file_size(Name(name)));
  }
}

TEST_F(BigFileStream, CreatingAsksForAMissingFolder) {
  const std::string name = Name("sub/deeper/image.img");
  // Cancelling the question about the missing folder aborts without creating any folder. Answering
  // Yes creates both levels and the file.
  ui.Answer(mrCancel);
  EXPECT_THROW(TBigFileStream(name, fmCreate, kSeg, 0), EAbort);
  EXPECT_FALSE(fs::exists(Name("sub")));
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Path '" + Name("sub/deeper/") + "' does not exist. Create?", ui.Messages[0].Msg);

  // This time the question is answered Yes, so the stream is expected to open with the folders in
  // place.
  ui.Answer(mrYes);
  TBigFileStream s(name, fmCreate, kSeg, 0);
  EXPECT_TRUE(fs::is_regular_file(name));
}

TEST_F(BigFileStream, CreatingChecksRoomForTheExpectedBytes) {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max() / 2;
  ui.Answer(mrCancel);
  // kHuge expected bytes cannot fit. With one file for the whole image, the room check asks, and
  // Cancel aborts before the file is made.
  EXPECT_THROW(TBigFileStream(Name("big.img"), fmCreate, kSingleFileSegmentSize, kHuge), EAbort);
  EXPECT_FALSE(fs::exists(Name("big.img")));

  // Only one fragment's worth has to fit.
  { TBigFileStream s(Name("frag.img"), fmCreate, kSeg, kHuge); }
  EXPECT_EQ(1u, ui.Messages.size());

  // The user picks another place and goes on anyway: that name becomes segment 0.
  ui.Answer(mrYes);
  ui.Answer_File(Name("other.img"));
  ui.Answer(mrIgnore);
  // The queued Yes, the file name other.img and Ignore are used in that order. Segment 0 becomes
  // other.img, and big.img is never created.
  TBigFileStream s(Name("big.img"), fmCreate, kSingleFileSegmentSize, kHuge);
  EXPECT_EQ(Name("other.img"), s.GetSegmentName(0));
  EXPECT_TRUE(fs::exists(Name("other.img")));
  EXPECT_FALSE(fs::exists(Name("big.img")));
}

TEST_F(BigFileStream, WritingIntoALaterSegmentCreatesAndPadsTheOnesBefore) {
  const auto head = Pattern(10, 1), tail = Pattern(50, 2);
  {
    TBigFileStream s(Name("image.img"), fmCreate, kSeg, 0);
    ASSERT_EQ(10, s.Write(head.data(), 10));
    // Seeking alone creates nothing. The write at 3 * kSeg + 100 then creates .001 to .003 and
    // pads the earlier fragments to kSeg with zeros, for a size of 3 * 4096 + 150 = 12438.
    s.Seek64(3 * kSeg + 100, 0);
    EXPECT_EQ(Name("image.img"), s.GetSegmentName(0));
    ASSERT_EQ(50, s.Write(tail.data(), 50));
    EXPECT_EQ(4, s.Segment_Count());
    EXPECT_EQ(3 * kSeg + 150, s.Size64());
    EXPECT_EQ(kSeg, s.GetSegmentSize(2));
    EXPECT_EQ(150, s.GetSegmentSize(3));
    EXPECT_EQ(Name("image.003"), s.Current_Segment_Name());
  }
  std::vector<uint8_t> expected(3 * kSeg + 150, 0);
  std::copy(head.begin(), head.end(), expected.begin());
  std::copy(tail.begin(), tail.end(), expected.begin() + 3 * kSeg + 100);
  std::vector<uint8_t> on_disk;
  for (const char* name : {"image.img", "image.001", "image.002", "image.003"}) {
    const auto bytes = Read_File(Name(name));
    EXPECT_EQ(static_cast<size_t>(name == std::string("image.003") ? 150 : kSeg), bytes.size())
        << name;
    on_disk.insert(on_disk.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(expected, on_disk);

  // Reopened, the chain is found again.
  TBigFileStream s(Name("image.img"), fmOpenRead, kSeg, 0);
  EXPECT_EQ(4, s.Segment_Count());
  EXPECT_EQ(expected, Read_All(s));
}

TEST_F(BigFileStream, WritesAreCachedUntilReadFlushOrDestruction) {
  const auto bytes = Pattern(300, 1);
  TBigFileStream s(Name("image.img"), fmCreate, kSingleFileSegmentSize, 0);
  // Three 100-byte writes stay in the cache, and the file on disk is still empty.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(100, s.Write(bytes.data() + 100 * i, 100));
  EXPECT_EQ(0u, fs::file_size(Name("image.img")));

  // A read sees the bytes because it writes the cache out first.
  std::vector<uint8_t> back(300);
  s.Seek64(0, 0);
  ASSERT_EQ(300, s.Read(back.data(), 300));
  EXPECT_EQ(bytes, back);
  EXPECT_EQ(300u, fs::file_size(Name("image.img")));

  // A full cache goes out by itself; a jump elsewhere writes out what was cached.
  const auto big = Pattern(32768, 2);
  s.Seek64(0, 0);
  ASSERT_EQ(32768, s.Write(big.data(), 32768));
  s.Seek64(20, 0);
  ASSERT_EQ(4, s.Write(bytes.data(), 4));
  // The 32768-byte write filled the cache and went out. The 4 bytes at position 20 stay cached
  // until Flush, so the file still equals big.
  EXPECT_EQ(big, Read_File(Name("image.img")));
  s.Flush();
  EXPECT_TRUE(
      std::equal(bytes.begin(), bytes.begin() + 4, Read_File(Name("image.img")).begin() + 20));
}

TEST_F(BigFileStream, WriteTakesAtMost32KiBPerCall) {
  TBigFileStream s(Name("image.img"), fmCreate, kSeg, 0);
  std::vector<uint8_t> bytes(32769, 7);
  // The cap is 32768 bytes per call. A count of 32769, or a negative count, fails an assertion
  // whose message names the source, and nothing is written.
  EXPECT_THAT([&] { s.Write(bytes.data(), 32769); },
              ::testing::Throws<EAssertionFailed>(::testing::Property(
                  &EAssertionFailed::Message, HasSubstr("(big_file_stream, line"))));
  EXPECT_THROW(s.Write(bytes.data(), -1), EAssertionFailed);
  EXPECT_EQ(0, s.Size64());
  // Exactly 32 KiB is fine, also across fragment boundaries.
  EXPECT_EQ(32768, s.Write(bytes.data(), 32768));
  // 32768 bytes with 4096-byte fragments fill exactly 32768 / 4096 = 8 fragments.
  EXPECT_EQ(8, s.Segment_Count());
}

// Random writes, reads and size changes against a plain byte vector, with fragments small
// enough that most operations cross boundaries and the cache switches files often.
TEST_F(BigFileStream, BehavesLikeAByteVector) {
  std::vector<uint8_t> model;
  std::vector<std::string> segments;
  int32_t most_segments = 0;
  uint32_t rng = 12345;
  // A linear congruential generator with a fixed seed, so every run makes the same 400 steps. Bits
  // above the lowest 8 are used.
  auto next = [&](uint32_t bound) {
    rng = rng * 1103515245u + 12345u;
    return (rng >> 8) % bound;
  };
  {
    TBigFileStream s(Name("image.img"), fmCreate, kSeg, 0);
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      // Of the 20 values, 10 write (2 of them up to 32768 bytes, the rest up to 699), 6 read, 1
      // sets the size and 3 flush.
      const uint32_t op = next(20);
      // Positions reach up to 2999 bytes past the current end, so writes often start beyond it and
      // leave a gap. The model fills that gap with zeros by resizing.
      const auto pos = static_cast<int64_t>(next(static_cast<uint32_t>(model.size()) + 3000));
      ASSERT_EQ(pos, s.Seek64(pos, 0));
      if (op < 10) {
        const int32_t n = static_cast<int32_t>(next(op < 2 ? 32769 : 700));
        const auto bytes = Pattern(static_cast<size_t>(n), step);
        ASSERT_EQ(n, s.Write(bytes.data(), n));
        if (pos + n > static_cast<int64_t>(model.size())) model.resize(pos + n, 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
      } else if (op < 16) {
        const int32_t n = static_cast<int32_t>(next(9000));
        std::vector<uint8_t> got(static_cast<size_t>(n));
        const int64_t have = std::max<int64_t>(0, static_cast<int64_t>(model.size()) - pos);
        // A read returns what lies between the position and the end, and 0 when the position is
        // past the end.
        ASSERT_EQ(std::min<int64_t>(n, have), s.Read(got.data(), n));
        got.resize(static_cast<size_t>(std::min<int64_t>(n, have)));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin() + pos));
      } else if (op == 16) {
        s.SetSize64(pos);
        model.resize(static_cast<size_t>(pos), 0);
      } else {
        s.Flush();
      }
      ASSERT_EQ(static_cast<int64_t>(model.size()), s.Size64());
      most_segments = std::max(most_segments, s.Segment_Count());
    }
    for (int32_t i = 0; i < s.Segment_Count(); ++i) segments.push_back(s.GetSegmentName(i));
  }
  // On disk: every fragment but the last is full, and together they hold the model.
  std::vector<uint8_t> on_disk;
  for (size_t i = 0; i < segments.size(); ++i) {
    const auto bytes = Read_File(segments[i]);
    if (i + 1 < segments.size()) {
      EXPECT_EQ(static_cast<size_t>(kSeg), bytes.size()) << i;
    }
    on_disk.insert(on_disk.end(), bytes.begin(), bytes.end());
  }
  // This shows that the run grew past 10 fragments at some point.
  EXPECT_GT(most_segments, 10);
  EXPECT_GT(segments.size(), 2u) << "the run should end with several fragments";
  EXPECT_EQ(model, on_disk);
}

TEST_F(BigFileStream, ShrinkingCutsAndDeletesLaterFragments) {
  for (const char* name : {"image.img", "image.001", "image.002", "image.003"})
    Write_File(Name(name), Pattern(kSeg, name[7]));
  Write_File(Name("image.004"), Pattern(10, 9));
  {
    TBigFileStream s(Name("image.img"), fmOpenReadWrite, kSeg, 0);
    ASSERT_EQ(5, s.Segment_Count());
    // A write past the cut is still in the cache; the cut must not be undone by it.
    s.Seek64(kSeg + 3000, 0);
    ASSERT_EQ(4, s.Write("abcd", 4));
    // The cut at kSeg + 100 keeps all of image.img and 100 bytes of image.001. The 4 cached bytes
    // at kSeg + 3000 lie beyond the cut.
    s.SetSize64(kSeg + 100);
    EXPECT_EQ(kSeg + 100, s.Size64());
    EXPECT_EQ(2, s.Segment_Count());
    // After the stream goes, image.002 to image.004 must be gone and image.001 must hold 100
    // bytes.
    EXPECT_EQ(100, s.GetSegmentSize(1));
  }
  EXPECT_EQ(static_cast<uintmax_t>(kSeg), fs::file_size(Name("image.img")));
  EXPECT_EQ(100u, fs::file_size(Name("image.001")));
  for (const char* gone : {"image.002", "image.003", "image.004"})
    EXPECT_FALSE(fs::exists(Name(gone))) << gone;

  // Growing again pads with zeros into new fragments.
  TBigFileStream s(Name("image.img"), fmOpenReadWrite, kSeg, 0);
  // Growing to 3 * kSeg + 5 makes image.001 full again, creates .002 full of zeros and creates a
  // 5-byte .003.
  s.SetSize64(3 * kSeg + 5);
  EXPECT_EQ(3 * kSeg + 5, s.Size64());
  EXPECT_EQ(4, s.Segment_Count());
  s.Flush();
  EXPECT_EQ(std::vector<uint8_t>(kSeg, 0), Read_File(Name("image.002")));
  EXPECT_EQ(std::vector<uint8_t>(5, 0), Read_File(Name("image.003")));
  // Size 0 keeps image.img as an empty first segment and deletes the fragments after it.
  s.SetSize64(0);
  EXPECT_EQ(1, s.Segment_Count());
  EXPECT_EQ(0u, fs::file_size(Name("image.img")));
  EXPECT_FALSE(fs::exists(Name("image.001")));
}

TEST_F(BigFileStream, AFragmentThatCannotBeMadeIsAnError) {
  // A folder named image.002 stands where the third fragment has to go, so the write at 2 * kSeg
  // cannot create it.
  fs::create_directory(Name("image.002"));
  TBigFileStream s(Name("image.img"), fmCreate, kSeg, 0);
  s.Seek64(2 * kSeg, 0);
  EXPECT_THAT([&] { s.Write("x", 1); },
              ThrowsMessage<EFCreateError>("Cannot create file " + Name("image.002")));
}

// Keeps files of this process below a size for one test, so writes past it fail with EFBIG.
class TFileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, because by default exceeding the limit ends
  // the process. With the signal ignored, the write fails with EFBIG instead. Only the soft limit
  // changes.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &fSaved);
    fSavedHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = fSaved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The saved limit is restored first and then the saved handler, the reverse of the constructor's
  // order.
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fSaved);
    signal(SIGXFSZ, fSavedHandler);
  }

 private:
  struct rlimit fSaved;
  sighandler_t fSavedHandler;
};

TEST_F(BigFileStream, AFailedFlushIsShownAndAbortsSilently) {
  TBigFileStream s(Name("image.img"), fmCreate, kSingleFileSegmentSize, 0);
  // The limit is set after the stream exists. Only the write at 10000, beyond 8192, can fail, and
  // it fails when the cache goes out on Flush.
  const TFileSizeLimit limit(8192);
  s.Seek64(10000, 0);
  ASSERT_EQ(4, s.Write("abcd", 4));
  // Cancel on the error box turns the failure into EAbort. The box is an error box with only a
  // Cancel button.
  ui.Answer(mrCancel);
  EXPECT_THROW(s.Flush(), EAbort);
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ(
      "Could not flush write buffer for '" + Name("image.img") + "'. File too large. (XR#600)",
      ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtError, ui.Messages[0].Kind);
  EXPECT_EQ(mbCancel, ui.Messages[0].Buttons);
  // The cache is empty afterwards: reading and destruction do not try again.
  char c;
  EXPECT_EQ(0, s.Read(&c, 1));

  // Bytes still cached when the stream goes are written out then; a failure is shown, and
  // the destructor lets nothing escape.
  ui.Answer(mrCancel);
  {
    // The limit still holds, so writing 4 bytes at 9000 fails when the destructor writes them out.
    // Its message is the second one recorded.
    TBigFileStream t(Name("other.img"), fmCreate, kSingleFileSegmentSize, 0);
    t.Seek64(9000, 0);
    ASSERT_EQ(4, t.Write("abcd", 4));
  }
  ASSERT_EQ(2u, ui.Messages.size());
  EXPECT_THAT(ui.Messages[1].Msg, HasSubstr(Name("other.img")));
}

TEST_F(BigFileStream, AFragmentThatCannotBePaddedIsAnError) {
  TBigFileStream s(Name("image.img"), fmCreate, kSeg, 0);
  // Writing at kSeg needs image.img padded to 4096 bytes, but the limit allows only 2048, so
  // enlarging fails with EStreamError.
  const TFileSizeLimit limit(kSeg / 2);
  s.Seek64(kSeg, 0);
  EXPECT_THAT([&] { s.Write("x", 1); },
              ThrowsMessage<EStreamError>("Could not enlarge " + Name("image.img")));
}

}  // namespace
}  // namespace quarvel
