// quarvel-cli convert, run as a user would: every output format reads back as the source,
// through the image streams and through `cells`; existing files, failures and unreadable
// sectors are handled without leaving half-written files behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "fixtures/cli_runner.h"
#include "fixtures/compressed_images.h"
#include "fixtures/test_files.h"
#include "image/big_file_stream.h"

namespace quarvel {
namespace {

using testing::Chunk_Mix;
using testing::Read_File;
using testing::Run_Cli;
using testing::TChunkKind;
using testing::TTempFolder;
using testing::Write_File;

using Bytes = std::vector<uint8_t>;

// Collects only the names of the folder's direct entries, without recursing. The tests take it
// before and after a command, so a set comparison shows exactly which files the command added or
// left behind, whatever order the entries come in.
std::set<std::string> Names_In(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// Each test gets a fresh temporary folder that holds source.img, and `source` keeps its bytes so
// results can be compared with them.
class CliConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    // One chunk of each kind makes the source hold text, zeros, random bytes and runs, all in a
    // single image.
    source = Chunk_Mix({TChunkKind::Text, TChunkKind::Zero, TChunkKind::Random, TChunkKind::Runs,
                        TChunkKind::AllValuesWithRuns});
    source.resize(source.size() + 3 * 512, 0x5A);  // a tail that is not a whole chunk
    Write_File(folder / "source.img", source);
  }
  TTempFolder folder;
  Bytes source;
};

TEST_F(CliConvert, EveryFormatReadsBackAsTheSourceAndShowsTheSameCells) {
  // The cells of the uncompressed source are the reference that every converted image must
  // reproduce exactly.
  const auto raw_cells = Run_Cli("cells " + folder / "source.img");
  ASSERT_EQ(0, raw_cells.status) << raw_cells.err;
  // `files` is how many new names a conversion adds to the folder: one for a single file, more
  // when a segment size splits the output.
  struct TCase {
    const char* dest;
    const char* options;
    int64_t read_segment;  // fragment size to read the result with
    size_t files;
  };
  // "e3.IMC" has no engine option and an upper-case extension, yet it is read back with the same
  // segment size as the other .imc cases.
  const TCase cases[] = {
      {"out.imz", "", 0, 1},
      {"chain.imz", "--segment-size 40000", 0, 5},
      {"e0.imc", "--engine 0", kSingleFileSegmentSize, 1},
      {"e1.imc", "--engine 1", kSingleFileSegmentSize, 1},
      {"e2.imc", "--engine 2", kSingleFileSegmentSize, 1},
      {"e3.IMC", "", kSingleFileSegmentSize, 1},
      {"split.imc", "--engine 2 --segment-size 16384", 16384, 3},
      {"copy.img", "", kSingleFileSegmentSize, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    const auto before = Names_In(folder.Path());
    const auto run =
        Run_Cli("convert " + folder / "source.img" + " " + folder / c.dest + " " + c.options);
    ASSERT_EQ(0, run.status) << run.err;
    const auto after = Names_In(folder.Path());
    // The folder grows by exactly `files` names, so no temporary file survives beside the result.
    EXPECT_EQ(before.size() + c.files, after.size());
    EXPECT_TRUE(after.count(c.dest));
    // Only whole sectors carry over. A source of N*512+k bytes reads back as N*512 bytes, which is
    // what size()/512*512 computes.
    EXPECT_EQ(source.size() / 512 * 512,
              testing::Read_Image(folder / c.dest, c.read_segment).size());
    EXPECT_TRUE(
        testing::Read_Image(folder / c.dest, c.read_segment) ==
        Bytes(source.begin(), source.begin() + static_cast<long>(source.size() / 512 * 512)));
    // Only the split IMC needs its fragment size passed to cells; every other result opens with
    // the default.
    const std::string size_switch = c.read_segment == 16384 ? " --multiimgsize 16384" : "";
    const auto cells = Run_Cli("cells " + folder / c.dest + size_switch);
    EXPECT_EQ(0, cells.status) << cells.err;
    EXPECT_EQ(raw_cells.out, cells.out);
  }
}

TEST_F(CliConvert, AnExistingDestIsReplacedOnlyWithForceAndNeverWhenItIsNoFile) {
  const std::string dest = folder / "taken.imc";
  Write_File(dest, {1, 2, 3});
  // Without --force the existing file is refused with status 1, the message names the switch and
  // the old three bytes stay as they were.
  auto run = Run_Cli("convert " + folder / "source.img" + " " + dest);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("--force")) << run.err;
  EXPECT_EQ(Bytes({1, 2, 3}), Read_File(dest));
  run = Run_Cli("convert " + folder / "source.img" + " " + dest + " --force");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(source.size() / 512 * 512, testing::Read_Image(dest, kSingleFileSegmentSize).size());

  // A folder and a FIFO stand at destination names, so neither is a regular file that could be
  // replaced.
  mkdir((folder / "dir.img").c_str(), 0700);
  mkfifo((folder / "fifo.img").c_str(), 0600);
  // Neither a folder, a FIFO nor the source itself is written to, --force or not.
  for (const char* name : {"dir.img", "fifo.img", "source.img"}) {
    // The source itself is also tried as the destination, so a run must refuse to write over its
    // own input.
    run = Run_Cli("convert " + folder / "source.img" + " " + folder / name + " --force");
    EXPECT_EQ(1, run.status) << name;
    EXPECT_NE(std::string::npos, run.err.find("Cannot create file")) << run.err;
  }
  // The source is still byte for byte what SetUp wrote, even after the run that named it as
  // destination.
  EXPECT_EQ(source, Read_File(folder / "source.img"));
  EXPECT_EQ(4u, Names_In(folder.Path()).size());  // source, taken, dir, fifo and nothing else
}

TEST_F(CliConvert, UnreadableSectorsAreZeroFilledListedAndGiveStatusThree) {
  // An IMC whose chunk 1 (sectors 64-127) is damaged is a source with unreadable sectors.
  const std::string damaged = folder / "damaged.imc";
  testing::Write_Image(damaged, source, kSingleFileSegmentSize, 3);
  auto f = Read_File(damaged);
  // Chunk 1 of this source is zeros: stored sparse. Point it at the root instead.
  const size_t entry = 512 + 8 + 8;
  f[entry] = 8;
  for (int i = 1; i < 5; ++i) f[entry + static_cast<size_t>(i)] = 0;
  f[entry + 5] = 1;
  f[entry + 6] = 100;
  f[entry + 7] = 0;
  // The patched bytes are written back, so convert meets the altered entry when it reads chunk 1.
  Write_File(damaged, f);
  const auto run = Run_Cli("convert " + damaged + " " + folder / "rescued.img");
  // Status 3 marks a conversion that finished but had to zero-fill sectors. The message gives the
  // count and the range, here 64 sectors, 64-127.
  EXPECT_EQ(3, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("64 unreadable sectors written as zeros: 64-127"))
      << run.err;
  const Bytes rescued = Read_File(folder / "rescued.img");
  // The rescued image keeps its full length: unreadable sectors are filled rather than dropped, so
  // every later sector stays at its offset.
  ASSERT_EQ(source.size() / 512 * 512, rescued.size());
  EXPECT_TRUE(std::equal(rescued.begin(), rescued.end(), source.begin()));  // chunk 1 was zeros
}

TEST_F(CliConvert, AFailedWriteLeavesNoFileBehindAndSaysWhy) {
  // The program is started through popen and a shell rather than Run_Cli, so that ulimit and trap
  // apply to it, and 2>&1 merges its stderr into `out`.
  const char* cli = std::getenv("QUARVEL_CLI");
  ASSERT_NE(nullptr, cli);
  for (const char* dest : {"big.img", "big.imz", "big.imc"}) {
    SCOPED_TRACE(dest);
    const auto before = Names_In(folder.Path());
    // A file-size limit makes every write past 20 KiB fail as a full disk would.
    const std::string command = "ulimit -f 40; trap '' XFSZ; " + std::string(cli) + " convert " +
                                folder / "source.img" + " " + folder / dest +
                                " --engine 0 --segment-size 1000000 2>&1";
    // Ignoring SIGXFSZ turns an over-limit write into a failing call with EFBIG, "File too large",
    // instead of a process killed by the signal.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose returns the shell's wait status; WEXITSTATUS takes its exit code, which is the
    // program's because it ran last.
    const int status = pclose(pipe);
    EXPECT_EQ(1, WEXITSTATUS(status)) << out;
    EXPECT_NE(std::string::npos, out.find("File too large")) << out;
    // For each of the three formats the folder is unchanged, so the partial output was removed.
    EXPECT_EQ(before, Names_In(folder.Path()));
  }
}

TEST_F(CliConvert, CtrlCStopsAndRemovesThePartialImage) {
  // Large enough that the copy is still running when its first progress line has arrived.
  Bytes big(size_t{48} << 20);
  // A linear congruential generator seeded with 99 fills the 48 MiB. Each byte takes the top 8
  // bits of the state, so every run writes the same file.
  uint32_t s = 99;
  for (auto& b : big) b = static_cast<uint8_t>((s = s * 134775813u + 1u) >> 24);
  Write_File(folder / "big.img", big);
  const auto before = Names_In(folder.Path());
  int err[2];
  ASSERT_EQ(0, pipe(err));
  // The child sends its stderr into the pipe and replaces itself with the program. _exit(127) is
  // reached only if execl fails, and it skips the test process's exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    const std::string source = folder / "big.img";
    const std::string dest = folder / "big.imc";
    execl(std::getenv("QUARVEL_CLI"), "quarvel-cli", "convert", source.c_str(), dest.c_str(),
          "--engine", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its own write end, so read returns 0 once the child has exited; otherwise
  // the drain loop below would block for ever.
  close(err[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  // Reading stops as soon as "converting" has arrived, so the signal lands while the copy is
  // running.
  while (text.find("converting") == std::string::npos && (n = read(err[0], buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  // SIGINT is what Ctrl-C sends to the program.
  kill(child, SIGINT);
  while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << text;
  // 130 is 128 + 2, the exit code for SIGINT. WIFEXITED shows the program caught the signal and
  // exited itself rather than being killed.
  EXPECT_EQ(130, WEXITSTATUS(status)) << text;
  EXPECT_NE(std::string::npos, text.find("interrupted")) << text;
  EXPECT_EQ(before, Names_In(folder.Path()));
}

}  // namespace
}  // namespace quarvel
