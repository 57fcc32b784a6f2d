// The command line on forensic and virtual-machine images made by qemu-img and ewfacquire: the
// demo disk in every format shows the raw disk's cells, partitions and volumes; verify checks
// an E01's stored hashes; convert and virtual images read them like any image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/library_images.h"
#include "fixtures/source_scripts.h"
#include "fixtures/test_files.h"

namespace {

namespace fs = std::filesystem;
using quarvel::testing::Read_File;
using quarvel::testing::Run_Cli;
using quarvel::testing::TTempFolder;

std::string Q(const std::string& Path) {
  return "'" + Path + "'";
}

// The image of that kind made from Raw in its own folder below Folder.
std::string Make(const std::string& Kind, const std::string& Raw, const TTempFolder& Folder) {
  const std::string folder = Folder / Kind;
  fs::create_directories(folder);
  std::string error;
  const std::string path = quarvel::testing::Make_Library_Image(
      quarvel::testing::Library_Image_Kind(Kind), Raw, folder, error);
  EXPECT_NE("", path) << error;
  return path;
}

class CliLibraryImages : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = quarvel::testing::Missing_Library_Image_Tools();
    if (!missing.empty()) GTEST_SKIP() << "tools missing: " << missing;
  }
  // The small fixture disk, made on first use.
  const std::string& Disk() {
    if (fDisk.empty()) {
      fDisk = fFolder / "disk.raw";
      const std::string error = quarvel::testing::Make_Fixture_Disk(fDisk, 8LL << 20);
      EXPECT_EQ("", error);
    }
    return fDisk;
  }
  TTempFolder fFolder;
  std::string fDisk;
};

TEST_F(CliLibraryImages, TheDemoDiskInEveryFormatShowsTheRawDisksCellsPartitionsAndVolumes) {
  const fs::path script = quarvel::testing::Find_Source_Script("make-demo-image");
  if (script.empty()) GTEST_SKIP() << "scripts/make-demo-image not found";
  const std::string raw = fFolder / "demo.img";
  const std::string err = fFolder / "make.err";
  const int made = std::system((Q(script.string()) + " " + Q(raw) + " 2>" + Q(err)).c_str());
  std::ifstream err_stream(err);
  const std::string message(std::istreambuf_iterator<char>(err_stream), {});
  if (message.find("missing tool") != std::string::npos) GTEST_SKIP() << message;
  ASSERT_EQ(0, made) << message;
  // The boot sectors and first directories and tables of every volume, and the MBR's and
  // EBRs' sectors, in the demo disk's layout.
  const std::vector<std::string> commands = {
      "partitions --json",
      "volumes --json",
      "cells --from 0 --count 8192",
      "cells --from 22528 --count 2048",
      "cells --from 157696 --count 4096",
      "cells --from 186368 --count 2048",
  };
  std::vector<std::string> expected;
  for (const std::string& command : commands) {
    const auto run = Run_Cli(command.substr(0, command.find(' ')) + " " + Q(raw) +
                             command.substr(command.find(' ')));
    ASSERT_EQ(0, run.status) << command << ": " << run.err;
    expected.push_back(run.out);
  }
  ASSERT_NE(std::string::npos, expected[1].find("\"Sector0\": 159744")) << expected[1];
  for (const char* kind : {"qcow2", "vmdk_sparse", "vhd_dynamic", "vhdx", "e01"}) {
    SCOPED_TRACE(kind);
    const std::string image = Make(kind, raw, fFolder);
    if (image.empty()) continue;
    for (size_t i = 0; i < commands.size(); ++i) {
      const std::string& command = commands[i];
      const auto run = Run_Cli(command.substr(0, command.find(' ')) + " " + Q(image) +
                               command.substr(command.find(' ')));
      ASSERT_EQ(0, run.status) << command << ": " << run.err;
      EXPECT_TRUE(run.out == expected[i]) << command << " differs on " << image;
    }
  }
}

TEST_F(CliLibraryImages, VerifyConfirmsAnE01AndNeverPassesOneThatDiffersOrCannotBeRead) {
  const std::string e01 = Make("e01", Disk(), fFolder);
  ASSERT_NE("", e01);
  auto run = Run_Cli("verify " + Q(e01));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("verified: the media matches")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("SHA1  computed:")) << run.out;
  EXPECT_NE(std::string::npos, run.err.find("verifying")) << run.err;

  // The stored MD5 changed: found in the last segment file by its bytes and one byte flipped.
  const std::string folder = fs::path(e01).parent_path();
  const std::string line = run.out.substr(run.out.find("MD5   stored:   ") + 16, 32);
  std::vector<uint8_t> digest;
  for (size_t i = 0; i < line.size(); i += 2)
    digest.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
  int changed = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::vector<uint8_t> bytes = Read_File(entry.path());
    for (auto at = std::search(bytes.begin(), bytes.end(), digest.begin(), digest.end());
         at != bytes.end(); at = std::search(at + 1, bytes.end(), digest.begin(), digest.end())) {
      *at ^= 0x01;
      ++changed;
    }
    if (changed != 0) quarvel::testing::Write_File(entry.path(), bytes);
    if (changed != 0) break;
  }
  ASSERT_LT(0, changed) << "the stored MD5 was not found in the segment files";
  run = Run_Cli("verify " + Q(e01));
  EXPECT_EQ(1, run.status) << run.out << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("verified:")) << run.out;

  // A raw image has nothing to verify against.
  run = Run_Cli("verify " + Q(Disk()));
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("is not an E01 image")) << run.err;
}

TEST_F(CliLibraryImages, ConvertAndVirtualImagesReadThemAndNothingIsWrittenInTheirFormats) {
  const std::string e01 = Make("e01", Disk(), fFolder);
  const std::string qcow = Make("qcow2", Disk(), fFolder);
  ASSERT_NE("", e01);
  ASSERT_NE("", qcow);
  const auto raw = Read_File(Disk());
  // convert reads them as sources.
  for (const std::string& source : {e01, qcow}) {
    const std::string out = fFolder / (fs::path(source).stem().string() + "-copy.img");
    const auto run = Run_Cli("convert " + Q(source) + " " + Q(out));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_TRUE(Read_File(out) == raw) << source;
  }
  // A virtual image made of both, one after the other.
  const std::string vim = fFolder / "both.vim";
  const std::string doc =
      "<virtualimage><drive>" + e01 + "</drive><drive>" + qcow + "</drive></virtualimage>";
  quarvel::testing::Write_File(vim, std::vector<uint8_t>(doc.begin(), doc.end()));
  const std::string joined = fFolder / "joined.img";
  auto run = Run_Cli("convert " + Q(vim) + " " + Q(joined));
  ASSERT_EQ(0, run.status) << run.err;
  std::vector<uint8_t> twice = raw;
  twice.insert(twice.end(), raw.begin(), raw.end());
  EXPECT_TRUE(Read_File(joined) == twice);
  // These formats are never written.
  for (const char* name : {"new.qcow2", "new.vmdk", "new.vhdx", "new.E01"}) {
    run = Run_Cli("convert " + Q(Disk()) + " " + Q(fFolder / name));
    EXPECT_EQ(1, run.status) << name;
    EXPECT_NE(std::string::npos, run.err.find("are only read")) << run.err;
    EXPECT_FALSE(fs::exists(fFolder / name)) << name;
  }
}

}  // namespace
