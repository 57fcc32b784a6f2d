// quarvel-cli on a fake machine: the disks command, and disks and volumes named in place of an
// image file. The program finds the fake tree through its testing variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"

namespace quarvel::testing {
namespace {

// The three variables point the program at the fake tree. Each test sets them and TearDown removes
// them, so no later test in the process inherits a stale tree.
class CliDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    const TEnvironmentRoots roots = tree.Roots();
    setenv("QUARVEL_SYSFS_ROOT", roots.Sys.c_str(), 1);
    setenv("QUARVEL_DEV_ROOT", roots.Dev.c_str(), 1);
    setenv("QUARVEL_PROC_ROOT", roots.Proc.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUARVEL_SYSFS_ROOT");
    unsetenv("QUARVEL_DEV_ROOT");
    unsetenv("QUARVEL_PROC_ROOT");
  }

  TFakeBlockTree tree;
  TTempFolder folder;
};

TEST_F(CliDisks, ListsTheDisksThatOpenedAndCountsTheOthers) {
  // sda has an identity and opens. sdb is dangling, so its device file is missing and opening it
  // fails.
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(2048)).Identity("QV Disk 500", "S1"));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Dangling());
  // A partition table with one entry at 8 (one 4096-byte sector), 48 sectors long.
  std::vector<uint8_t> sdc = Numbered_Sectors(64);
  std::fill(sdc.begin() + 446, sdc.begin() + 512, 0);
  sdc[446 + 4] = 0x83;
  sdc[446 + 8] = 1;
  sdc[446 + 12] = 6;
  sdc[510] = 0x55;
  sdc[511] = 0xAA;
  tree.Add_Disk(TFakeDisk("sdc", sdc).Sector_Sizes(4096, 4096).Part(1, 8, 48));
  const TCliRun run = Run_Cli("disks");
  EXPECT_EQ(0, run.status) << run.err;
  // DISK0 is 2048 × 512 bytes = 1,024 KB, and DISK2 is 64 × 512 = 32,768 bytes = 32.0 KB. sdb
  // keeps its number DISK1 even though it is not listed, so sdc is not renumbered.
  EXPECT_EQ(
      "DISK0      Physical hard drive    1,024 KB  QV Disk 500\n"
      "DISK2      Physical hard drive     32.0 KB  \n",
      run.out);
  // The failed disk costs one line on stderr but not the status, which stays 0.
  EXPECT_EQ("quarvel-cli: 1 disk could not be opened: " + tree.Device_File("sdb") +
                " (No such file or directory)\n",
            run.err);

  const TCliRun with_volumes = Run_Cli("disks --volumes");
  EXPECT_EQ(0, with_volumes.status) << with_volumes.err;
  // The volume names the partition of the disk that holds it.
  EXPECT_NE(std::string::npos,
            with_volumes.out.find("sdc1       Logical hard drive      24.0 KB  on DISK2#1\n"))
      << with_volumes.out;
  // disks takes no drive, so naming one is a usage error with status 2.
  EXPECT_EQ(2, Run_Cli("disks DISK0").status) << "disks takes no drive";
}

// An empty tree is no error: there is nothing on stdout and nothing on stderr.
TEST_F(CliDisks, WithoutDisksTheListIsEmpty) {
  const TCliRun run = Run_Cli("disks");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
}

TEST_F(CliDisks, CommandsReadDisksAndVolumesNamedInPlaceOfAnImage) {
  const std::vector<uint8_t> content = Pattern(96 * 512, 7);
  // Partition 1 starts at sector 32 and runs 64 sectors to the end of the 96, so part.img holds
  // exactly sectors 32-95.
  tree.Add_Disk(TFakeDisk("sda", content).Part(1, 32, 64));
  const std::string whole = folder / "whole.img";
  const std::string part = folder / "part.img";
  Write_File(whole, content);
  Write_File(part, std::vector<uint8_t>(content.begin() + 32 * 512, content.end()));

  const struct {
    const char* target;
    std::string same_as;
  } cases[] = {{"DISK0", whole}, {"hd128", whole}, {"sda1", part}, {"SDA1:", part}};
  for (const auto& c : cases) {
    const TCliRun drive = Run_Cli(std::string("cells ") + c.target + " --from 5 --count 40");
    const TCliRun image = Run_Cli("cells " + c.same_as + " --from 5 --count 40");
    EXPECT_EQ(0, drive.status) << c.target << ": " << drive.err;
    EXPECT_EQ(40, std::count(drive.out.begin(), drive.out.end(), '\n')) << c.target;
    EXPECT_EQ(image.out, drive.out) << c.target;
  }
  const TCliRun values = Run_Cli("values sda1 --view 0 --count 3");
  EXPECT_EQ(0, values.status) << values.err;
  EXPECT_EQ(Run_Cli("values " + part + " --view 0 --count 3").out, values.out);

  // No disk has index 4, so the name is neither a file nor a drive, and the run ends with status
  // 1.
  const TCliRun missing = Run_Cli("cells DISK4");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.err.find("'DISK4' is not a disk or volume")) << missing.err;
}

TEST_F(CliDisks, AFileNamedLikeADiskIsStillAnImage) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(8)));
  const std::string file = folder / "disk.raw";
  Write_File(file, Numbered_Sectors(3));
  const TCliRun run = Run_Cli("cells " + file);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(3, std::count(run.out.begin(), run.out.end(), '\n')) << "the file, not DISK0";
  // Relative names, as typed in the folder of the images: the same rule as the window's.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // "DISK0", "hd128" and "sda" also name the fake disk of 8 sectors, but the existing file of 5
  // sectors wins, as the line count shows.
  for (const char* name : {"disk-backup.dd", "DISK0", "hd128", "sda"}) {
    Write_File(folder / name, Numbered_Sectors(5));
    const TCliRun relative = Run_Cli(std::string("cells ") + name);
    EXPECT_EQ(0, relative.status) << name << ": " << relative.err;
    EXPECT_EQ(5, std::count(relative.out.begin(), relative.out.end(), '\n')) << name;
  }
  // The working folder is restored, since EXPECT failures do not leave the test early.
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace quarvel::testing
