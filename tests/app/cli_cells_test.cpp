// Drives the quarvel-cli program itself, as a user or a script would.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include "fixtures/cli_runner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using CliRun = quarvel::testing::TCliRun;

CliRun Cli(const std::string& arguments) {
  return quarvel::testing::Run_Cli(arguments);
}

class CliCells : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quarvel_cells_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  // Sector 0 zeros, sector 1 every byte value twice, sector 2 a boot sector of zeros, then
  // 100 trailing bytes that do not make a sector.
  std::string Sample_Image() {
    std::vector<uint8_t> bytes(3 * 512 + 100, 0);
    for (int i = 0; i < 512; ++i) bytes[512 + i] = static_cast<uint8_t>(i / 2);
    bytes[2 * 512 + 510] = 0x55;
    bytes[2 * 512 + 511] = 0xAA;
    return Write("sample.img", bytes);
  }

  fs::path dir;
};

TEST_F(CliCells, PrintsEveryWholeSectorWithItsFiveCells) {
  const CliRun run = Cli("cells " + Sample_Image());
  EXPECT_EQ(0, run.status) << run.err;
  // Sector 1: full entropy, its difference to the boot sector (entropy 0.0051: two lone bytes
  // among zeros) gives 253, mean 127.5/255 gives 128; the boot sector itself has entropy cell 2.
  // The last whole sector has no successor, so its view 1 is 0; the 100 bytes are ignored.
  EXPECT_EQ(
      "0 1 255 1 1 1\n"
      "1 255 253 1 128 1\n"
      "2 2 0 102 1 1\n",
      run.out);
}

TEST_F(CliCells, FromAndCountSelectARange) {
  const std::string image = Sample_Image();
  const std::pair<std::string, std::string> cases[] = {
      {"--from 1 --count 1", "1 255 253 1 128 1\n"},
      {"--from=2", "2 2 0 102 1 1\n"},
      {"--count 1", "0 1 255 1 1 1\n"},
      {"--from 7", ""},
      {"--count 0", ""},
  };
  for (const auto& [options, expected] : cases) {
    const CliRun run = Cli("cells " + image + " " + options);
    EXPECT_EQ(0, run.status) << options;
    EXPECT_EQ(expected, run.out) << options;
  }
}

TEST_F(CliCells, BadFilesGiveOneLineAndStatusOne) {
  // Shorter than one sector: the file opens, but there is nothing to show.
  const std::string tiny = Write("tiny.img", std::vector<uint8_t>(511, 1));
  const std::string empty = Write("empty.img", {});
  const std::string unreadable = Write("locked.img", std::vector<uint8_t>(1024, 1));
  fs::permissions(unreadable, fs::perms::none);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "missing.img").string(), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {unreadable, "Permission denied"},
      {tiny, "Drive not accessible (XR#1166): This drive does not contain any sectors. '" + tiny +
                 "' holds 511 bytes, less than one sector of 512 bytes."},
      {empty, "This drive does not contain any sectors. '" + empty + "' holds 0 bytes"},
  };
  for (const auto& [path, reason] : cases) {
    if (path == unreadable && geteuid() == 0) continue;  // root reads it anyway
    const CliRun run = Cli("cells " + path);
    EXPECT_EQ(1, run.status) << path;
    EXPECT_EQ("", run.out) << path;
    EXPECT_NE(std::string::npos, run.err.find(reason)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
}

TEST_F(CliCells, SplitImagesAreReadWithTheirFragmentSize) {
  // Five sectors in fragments of two: split.img, split.001, split.002 (one sector).
  std::vector<uint8_t> bytes(5 * 512, 0);
  for (int s = 0; s < 5; ++s)
    bytes[static_cast<size_t>(s) * 512] = static_cast<uint8_t>(0x10 * (s + 1));
  const std::string image = Write("split.img", {bytes.begin(), bytes.begin() + 1024});
  Write("split.001", {bytes.begin() + 1024, bytes.begin() + 2048});
  Write("split.002", {bytes.begin() + 2048, bytes.end()});

  const CliRun whole = Cli("cells " + image + " --multiimgsize 1024");
  EXPECT_EQ(0, whole.status) << whole.err;
  EXPECT_EQ(5, std::count(whole.out.begin(), whole.out.end(), '\n')) << whole.out;
  EXPECT_NE(std::string::npos,
            whole.err.find("Image fragment size set to 2 sectors (1,024 bytes). (XR#3105)"))
      << whole.err;
  const CliRun other_form = Cli("-multiimgsize:1024 cells " + image + " --from 4");
  EXPECT_EQ(0, other_form.status) << other_form.err;
  EXPECT_TRUE(other_form.out.starts_with("4 ")) << other_form.out;
  EXPECT_EQ(1, std::count(other_form.out.begin(), other_form.out.end(), '\n'));

  // With the default fragment size the first file is a whole image of its own.
  const CliRun first_only = Cli("cells " + image);
  EXPECT_EQ(2, std::count(first_only.out.begin(), first_only.out.end(), '\n'));

  const CliRun refused = Cli("cells " + image + " /multiimgsize 100");
  EXPECT_EQ(2, refused.status);
  EXPECT_EQ("", refused.out);
}

TEST_F(CliCells, MalformedCommandLinesGiveTheReasonAndAHint) {
  const std::string image = Sample_Image();
  const std::pair<std::string, std::string> cases[] = {
      {"cells", "cells expects exactly one FILE"},
      {"cells " + image + " --from -1", "--from expects a non-negative whole number, not '-1'"},
      {"cells " + image + " --count x", "--count expects a non-negative whole number"},
      {"cells " + image + " --from", "--from needs a value"},
      {"cells a b", "cells expects exactly one FILE"},
      {"cells " + image + " --jsn", "unknown option '--jsn'"},
      {"cells -x " + image, "unknown option '-x'"},
      {"disks --json", "unknown option '--json'"},
      {"region " + image + " 1 --sector", "unknown option '--sector'"},
      {"nosuchcommand", "unknown command 'nosuchcommand'"},
  };
  for (const auto& [args, reason] : cases) {
    const CliRun run = Cli(args);
    EXPECT_EQ(2, run.status) << args;
    EXPECT_EQ("", run.out) << args;
    // The reason and one line pointing to the usage, not the whole usage.
    const std::string command = args.substr(0, args.find(' '));
    const std::string hint = command == "nosuchcommand"
                                 ? "Try 'quarvel-cli --help'."
                                 : "Try 'quarvel-cli " + command + " --help'.";
    EXPECT_TRUE(run.err.starts_with("quarvel-cli: " + reason)) << args << "\n" << run.err;
    EXPECT_TRUE(run.err.ends_with("\n" + hint + "\n")) << args << "\n" << run.err;
    EXPECT_EQ(2, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
}

TEST_F(CliCells, HelpPrintsTheUsageOfTheProgramOrOfOneCommand) {
  const std::pair<std::string, std::string> cases[] = {
      {"partitions --help", "usage: quarvel-cli partitions IMAGE [--json]\n"},
      {"volumes x.img --help", "usage: quarvel-cli volumes IMAGE [--json]\n"},
      {"cells -h", "usage: quarvel-cli cells FILE [--from N] [--count N]\n"},
      {"map --help", "usage: quarvel-cli map IMAGE --view V --width W --height H"},
      {"disks --help", "usage: quarvel-cli disks [--volumes]\n"},
  };
  for (const auto& [args, start] : cases) {
    const CliRun run = Cli(args);
    EXPECT_EQ(0, run.status) << args;
    EXPECT_EQ("", run.err) << args;
    EXPECT_TRUE(run.out.starts_with(start)) << args << "\n" << run.out;
    // One command's usage names no other command.
    EXPECT_EQ(std::string::npos, run.out.find("  region IMAGE SECTOR")) << args;
    EXPECT_NE(std::string::npos, run.out.find("--multiimgsize BYTES")) << args;
  }
  const CliRun all = Cli("--help");
  EXPECT_EQ(0, all.status);
  EXPECT_TRUE(all.out.starts_with("usage: quarvel-cli COMMAND ARGUMENTS\n")) << all.out;
  for (const char* command : {"  disks ", "  cells ", "  values ", "  analyze ", "  map ",
                              "  info ", "  partitions ", "  volumes ", "  region "})
    EXPECT_NE(std::string::npos, all.out.find(command)) << command;
  // Nothing at all is a mistake: the usage goes to stderr.
  const CliRun nothing = Cli("");
  EXPECT_EQ(2, nothing.status);
  EXPECT_TRUE(nothing.err.starts_with("usage: quarvel-cli COMMAND ARGUMENTS\n"));
}

}  // namespace
