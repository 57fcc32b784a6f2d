// Volume descriptions of file systems made by the Debian formatters, checked against what the
// tools were told, what their own checkers report, and what lies on the disk where the
// description says a structure starts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>

#include "drive/drive_list.h"
#include "drive/memory_drive.h"
#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"
#include "foundation/exceptions.h"
#include "fs/retrieve_boot_sectors.h"
#include "fs/volume_desc.h"

namespace quarvel {
namespace {

using testing::Run_Tool;
using testing::Sbin_Command;
using testing::Tool_Available;
using testing::TTempFolder;

// The first number the pattern captures in Text, or -1.
int64_t Number(const std::string& Text, const char* Pattern) {
  // m[1] is the first capture group. Each pattern in this file captures only digits, so stoll gets
  // a plain decimal number.
  std::smatch m;
  if (!std::regex_search(Text, m, std::regex(Pattern))) return -1;
  return std::stoll(m[1]);
}

// A drive image: Offset empty sectors, then the volume file, then 16 empty sectors.
std::vector<uint8_t> Disk_With(const std::string& VolumeFile, int64_t Offset) {
  // Opening at the end lets tellg give the file size. The zero-filled vector makes the padding on
  // both sides read as empty sectors. For the FAT12 case at 2048 with 4096 KiB, that is 1,048,576
  // + 4,194,304 + 8,192 bytes.
  std::ifstream in(VolumeFile, std::ios::binary | std::ios::ate);
  const auto size = static_cast<size_t>(in.tellg());
  std::vector<uint8_t> disk(static_cast<size_t>(Offset) * 512 + size + 16 * 512);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(disk.data() + Offset * 512), static_cast<std::streamsize>(size));
  return disk;
}

// Compares the first Text.size() bytes of the 512-byte sector numbered Sector with Text. The
// caller keeps the sector inside the image.
bool Starts_With(const TMemoryDrive& Drive, int64_t Sector, std::string_view Text) {
  const auto& bytes = const_cast<TMemoryDrive&>(Drive).Bytes();
  return std::memcmp(bytes.data() + Sector * 512, Text.data(), Text.size()) == 0;
}

// One formatting run. Bits goes to mkfs.fat -F, Spc goes to -s, and KiB is the block count in 1
// KiB units. Offset is the number of empty 512-byte sectors before the volume, and Info2 is the
// expected summary with drive letter ?:.
struct FatCase {
  int Bits;
  int Spc;
  int KiB;
  int64_t Offset;
  const char* Info2;
};

// Each case formats an image and checks the description read from a drive holding it. Cases are
// skipped when dosfstools is missing.
class FatVolumes : public ::testing::TestWithParam<FatCase> {
 protected:
  void SetUp() override {
    if (!Tool_Available("mkfs.fat") || !Tool_Available("fsck.fat"))
      GTEST_SKIP() << "mkfs.fat or fsck.fat (dosfstools) is not installed";
  }
  TTempFolder folder;
  // Handed to the retrieval step below and left empty.
  TDriveList no_volumes;
};

TEST_P(FatVolumes, DescriptionMatchesTheFormatterAndTheChecker) {
  const FatCase c = GetParam();
  const std::string file = folder / "fat.img";
  // --invariant keeps the formatter's output repeatable, and -C creates the image file. The label
  // QVLABEL is looked for later in the root directory.
  const auto made = Run_Tool(Sbin_Command("mkfs.fat --invariant -C -n QVLABEL -F " +
                                          std::to_string(c.Bits) + " -s " + std::to_string(c.Spc) +
                                          " '" + file + "' " + std::to_string(c.KiB)));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  // -n keeps the checker from changing the image, and -v makes it print the layout figures parsed
  // below.
  const auto checked = Run_Tool(Sbin_Command("fsck.fat -nv '" + file + "'"));
  ASSERT_EQ(0, checked.ExitCode) << checked.Output;
  const std::string& fsck = checked.Output;
  // The checker must confirm the requested FAT width before its other figures are compared.
  ASSERT_EQ(c.Bits, Number(fsck, R"(FATs, (\d+) bit entries)")) << fsck;

  TMemoryDrive disk(Disk_With(file, c.Offset), "disk", 0);
  const TVolumeDesc d(&disk, c.Offset);
  // Sectors per cluster come from the checker's byte count; 2048 bytes per cluster gives 4.
  const int64_t cs = Number(fsck, R"((\d+) bytes per cluster)") / 512;
  EXPECT_EQ(c.Bits, d.FS);
  EXPECT_EQ(c.Bits == 32 ? "BOOT32" : "BOOT16", d.Name);
  EXPECT_EQ(c.Offset, d.Sector0);
  EXPECT_EQ(c.Spc, d.ClusterSize);
  EXPECT_EQ(cs, d.ClusterSize);
  // The checker counts sectors from the volume's start and the description from the drive's start.
  // With Offset 63, a FAT at the checker's sector N is expected at 63 + N.
  EXPECT_EQ(c.Offset + Number(fsck, R"(First FAT starts at byte \d+ \(sector (\d+)\))"), d.Fat1);
  EXPECT_EQ(Number(fsck, R"(bytes per FAT \(= (\d+) sectors\))"), d.SecsInFat);
  EXPECT_EQ(d.Fat1 + d.SecsInFat, d.Fat2);
  EXPECT_EQ(c.Offset + Number(fsck, R"(Data area starts at byte \d+ \(sector (\d+)\))"),
            d.DataRegion);
  // Cluster numbers begin at 2, so Cluster0 is where cluster 0 would start, two clusters before
  // the data area.
  EXPECT_EQ(d.DataRegion - 2 * cs, d.Cluster0);
  EXPECT_EQ(Number(fsck, R"((\d+) sectors total)"), d.SecsInVolume);
  // KiB times 2 is the count of 512-byte sectors, so 1440 KiB gives 2880.
  EXPECT_EQ(int64_t{c.KiB} * 2, d.Total_Sectors());
  // FAT32 keeps its root directory in a cluster, giving a root cluster and no fixed entry count.
  // FAT12 and FAT16 have a fixed root area and root cluster 0.
  if (c.Bits == 32) {
    EXPECT_EQ(Number(fsck, R"(Root directory start at cluster (\d+))"), d.RootDirCluster);
    EXPECT_EQ(d.Cluster0 + cs * d.RootDirCluster, d.RootDirSector);
    EXPECT_EQ(0, d.RootDirEntries);
  } else {
    EXPECT_EQ(c.Offset + Number(fsck, R"(Root directory starts at byte \d+ \(sector (\d+)\))"),
              d.RootDirSector);
    EXPECT_EQ(Number(fsck, R"((\d+) root directory entries)"), d.RootDirEntries);
    EXPECT_EQ(0, d.RootDirCluster);
  }
  // d is const, so a copy gets the drive letter ?: before the summary is built. The expected size
  // is whole MB cut down: 40000 KiB is about 39.06 MB and reads 39 MB.
  EXPECT_EQ(c.Info2, [&] {
    TVolumeDesc named = d;
    named.DriveLetter = "?:";
    return named.Get_Info2();
  }());

  // Where the description points, the disk holds what belongs there: the media byte at the
  // start of each FAT and the volume label as the root directory's first entry.
  const auto& bytes = disk.Bytes();
  // Byte 21 of the boot sector is the media descriptor, which the FAT standard also puts first in
  // each FAT. The sector before Fat1 must not start with it, so a start one sector too late is
  // caught.
  const uint8_t media = bytes[static_cast<size_t>(c.Offset) * 512 + 21];
  EXPECT_EQ(media, bytes[static_cast<size_t>(d.Fat1) * 512]);
  EXPECT_EQ(media, bytes[static_cast<size_t>(d.Fat2) * 512]);
  EXPECT_NE(media, bytes[static_cast<size_t>(d.Fat1 - 1) * 512]);
  // The label is the root directory's first entry: an 11-byte name padded with spaces.
  EXPECT_TRUE(Starts_With(disk, d.RootDirSector, "QVLABEL    "));

  // Sector Fat1 + 1 starts 512 bytes into the FAT. That is entry 512 / 2 = 256 on FAT16, 512 / 4 =
  // 128 on FAT32, and 512 / 1.5 = 341 (x155) on FAT12, whose entries take 12 bits.
  const std::string entry_256 = c.Bits == 12   ? "Fat1 x155 (341)"
                                : c.Bits == 16 ? "Fat1 x0100 (256)"
                                               : "Fat1 x00000080 (128)";
  // Sector Fat2 starts with the second FAT's entry 0.
  const std::string fat2_entry_0 = c.Bits == 12   ? "Fat2 x000 (0)"
                                   : c.Bits == 16 ? "Fat2 x0000 (0)"
                                                  : "Fat2 x00000000 (0)";
  EXPECT_EQ("Boot sector", d.Sector_To_Region_Info(c.Offset));
  EXPECT_EQ(entry_256, d.Sector_To_Region_Info(d.Fat1 + 1));
  EXPECT_EQ(fat2_entry_0, d.Sector_To_Region_Info(d.Fat2));
  // The data area starts with cluster 2, and cluster 3 follows cs sectors later.
  EXPECT_EQ("Cluster x00000002 (2)", d.Sector_To_Region_Info(d.DataRegion));
  EXPECT_EQ("Cluster x00000003 (3)", d.Sector_To_Region_Info(d.DataRegion + cs));
  // The sector before the data area is the last root-directory sector on FAT12 and FAT16. On FAT32
  // it is the second FAT's last sector, named by the entry at byte (SecsInFat - 1) * 512.
  EXPECT_EQ(c.Bits == 32 ? "Fat2 " + d.FatOffset_To_EntryNo_Info((d.SecsInFat - 1) * 512)
                         : std::string("Root directory"),
            d.Sector_To_Region_Info(d.DataRegion - 1));
  // Padding sectors before the volume belong to no region.
  if (c.Offset > 0) {
    EXPECT_EQ("Invalid", d.Sector_To_Region_Info(c.Offset - 1));
  }

  // The same volume found through the retrieval step, with and without a partition list.
  const auto listed = Retrieve_Boot_Sectors(
      disk,
      [&] {
        auto list = std::make_unique<TList64>();
        list->Add(c.Offset);
        return list;
      }(),
      no_volumes);
  // A partition list holding only the volume's start yields one description, which must agree with
  // the one built directly.
  ASSERT_EQ(1, listed->Count());
  EXPECT_EQ(d.Fat2, listed->Get(0).Fat2);
  // The last sector is the start plus the length minus one: 2048 + 8192 - 1 = 10239. The sector
  // after it lies in the padding and has no info text.
  EXPECT_EQ(c.Offset + int64_t{c.KiB} * 2 - 1, listed->Get(0).Last_Sector());
  EXPECT_EQ(c.Info2, listed->Get_Info(listed->Get(0).Last_Sector()));
  EXPECT_EQ("", listed->Get_Info(listed->Get(0).Last_Sector() + 1));
  // With the volume at sector 0, an empty partition list must still yield it.
  if (c.Offset == 0) {
    const auto found = Retrieve_Boot_Sectors(disk, std::make_unique<TList64>(), no_volumes);
    ASSERT_EQ(1, found->Count()) << "a volume image without a partition table";
    EXPECT_EQ(d.DataRegion, found->Get(0).DataRegion);
  }
}

// Each FAT width is paired with a start at sector 0 and a start further in, at 63 or 2048.
INSTANTIATE_TEST_SUITE_P(
    Formatted, FatVolumes,
    ::testing::Values(
        FatCase{12, 1, 1440, 0, "?: 1 MB (2,880 sectors), FAT12, 1 sec/cluster, start at 0"},
        FatCase{12, 4, 4096, 2048, "?: 4 MB (8,192 sectors), FAT12, 4 sec/cluster, start at 2,048"},
        FatCase{16, 1, 8192, 0, "?: 8 MB (16,384 sectors), FAT16, 1 sec/cluster, start at 0"},
        FatCase{16, 4, 32768, 63, "?: 32 MB (65,536 sectors), FAT16, 4 sec/cluster, start at 63"},
        FatCase{32, 8, 40000, 2048,
                "?: 39 MB (80,000 sectors), FAT32, 8 sec/cluster, start at 2,048"},
        FatCase{32, 2, 40000, 0, "?: 39 MB (80,000 sectors), FAT32, 2 sec/cluster, start at 0"}));

// mkfs.fat formats FAT32 with one sector per cluster on 40000 KiB, but the description refuses it
// with EAbort. The retrieval then returns an empty list that is not null.
TEST(FatVolumeTools, Fat32WithOneSectorPerClusterIsNotDescribed) {
  if (!Tool_Available("mkfs.fat")) GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
  TTempFolder folder;
  const std::string file = folder / "fat32.img";
  const auto made =
      Run_Tool(Sbin_Command("mkfs.fat --invariant -C -F 32 -s 1 '" + file + "' 40000"));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  TMemoryDrive disk(Disk_With(file, 0), "fat32.img", 2);
  EXPECT_THROW(TVolumeDesc(&disk, 0), EAbort);
  TDriveList no_volumes;
  const auto found = Retrieve_Boot_Sectors(disk, std::make_unique<TList64>(), no_volumes);
  ASSERT_NE(nullptr, found) << "sector 0 passes the boot-sector tests of the retrieval";
  EXPECT_EQ(0, found->Count());
}

// Sectors is the count given to mkntfs, and the image file is one sector longer.
struct NtfsCase {
  int SectorSize;
  int ClusterSize;
  int64_t Sectors;  // of SectorSize bytes
  int64_t Offset;   // in 512-byte sectors
};

class NtfsVolumes : public ::testing::TestWithParam<NtfsCase> {
 protected:
  void SetUp() override {
    if (!Tool_Available("mkntfs") || !Tool_Available("ntfsinfo"))
      GTEST_SKIP() << "mkntfs or ntfsinfo (ntfs-3g) is not installed";
  }
  TTempFolder folder;
};

TEST_P(NtfsVolumes, DescriptionMatchesTheFormatterAndNtfsinfo) {
  const NtfsCase c = GetParam();
  const std::string file = folder / "ntfs.img";
  // The file gets Sectors + 1 zero-filled sectors of SectorSize bytes before mkntfs writes into
  // it.
  testing::Write_File(file, std::vector<uint8_t>(static_cast<size_t>(c.Sectors + 1) *
                                                 static_cast<size_t>(c.SectorSize)));
  // mkntfs says a regular file is no block device even when forced; only its exit code counts.
  const auto made = Run_Tool(
      Sbin_Command("mkntfs -F -f -q -T -I -L QV -s " + std::to_string(c.SectorSize) + " -c " +
                   std::to_string(c.ClusterSize) + " -p " + std::to_string(c.Offset) +
                   " -H 255 -S 63 '" + file + "' " + std::to_string(c.Sectors)));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  // -m prints the volume's metadata figures parsed below.
  const auto info = Run_Tool(Sbin_Command("ntfsinfo -m '" + file + "'"));
  ASSERT_EQ(0, info.ExitCode) << info.Output;
  const std::string& m = info.Output;

  TMemoryDrive disk(Disk_With(file, c.Offset), "disk", 0);
  const TVolumeDesc d(&disk, c.Offset);
  // Sectors per cluster in 512-byte units; 4096-byte clusters give 8.
  const int64_t cs = c.ClusterSize / 512;
  EXPECT_EQ(7, d.FS);
  EXPECT_EQ("NTFS", d.Name);
  EXPECT_EQ(c.Offset, d.Sector0);
  // NTFS counts clusters from the volume's first sector, so Cluster0 equals the start.
  EXPECT_EQ(c.Offset, d.Cluster0);
  EXPECT_EQ(Number(m, R"(Cluster Size: (\d+))") / 512, d.ClusterSize);
  EXPECT_EQ(cs, d.ClusterSize);
  EXPECT_EQ(Number(m, R"(LCN of Data Attribute for FILE_MFT: (\d+))"), d.Mft1stCluster);
  EXPECT_EQ(Number(m, R"(LCN of Data Attribute for File_MFTMirr: (\d+))"), d.MftMirr1stCluster);
  EXPECT_EQ(Number(m, R"(MFT Record Size: (\d+))"), d.MftRecSize);
  EXPECT_EQ(Number(m, R"(Index Block Size: (\d+))"), d.IndexRecSize);
  // The division truncates: 24574 sectors of 512 bytes with 8-sector clusters gives 3071 clusters.
  EXPECT_EQ(Number(m, R"(Volume Size in Clusters: (\d+))"), d.SecsInVolume / cs);
  // mkntfs keeps the volume's last sector for the backup boot sector, outside the count.
  const int64_t sectors512 = (c.Sectors - 1) * (c.SectorSize / 512);
  // For 3071 sectors of 4096 bytes, this is 3070 * 8 = 24560.
  EXPECT_EQ(sectors512, d.SecsInVolume) << "in 512-byte sectors";
  // NTFS descriptions leave every FAT field at zero, and OR-ing them checks all five at once.
  EXPECT_EQ(0, d.Fat1 | d.Fat2 | d.SecsInFat | d.RootDirSector | d.DataRegion);

  // The MFT and its mirror are where the description says.
  const int64_t mft = d.Cluster0 + d.Mft1stCluster * cs;
  // An MFT record begins with the signature FILE, at the MFT and at its mirror alike.
  EXPECT_TRUE(Starts_With(disk, mft, "FILE"));
  EXPECT_TRUE(Starts_With(disk, d.Cluster0 + d.MftMirr1stCluster * cs, "FILE"));
  EXPECT_EQ("Boot sector", d.Sector_To_Region_Info(c.Offset));
  EXPECT_EQ("Cluster " + d.Sector_To_Cluster_Info(mft), d.Sector_To_Region_Info(mft));
  // The last sector of the MFT's first cluster still maps to that cluster.
  EXPECT_EQ(d.Mft1stCluster, d.Sector_To_Cluster(mft + cs - 1));
  // With Offset 100 and 19999 sectors of 512 bytes, this is 100 + 19998 - 1 = 20097.
  EXPECT_EQ(c.Offset + sectors512 - 1, d.Last_Sector());
}

// Cases cover 512- and 4096-byte sectors, with starts at 0, 100 and 2048.
INSTANTIATE_TEST_SUITE_P(Formatted, NtfsVolumes,
                         ::testing::Values(NtfsCase{512, 4096, 24575, 0},
                                           NtfsCase{512, 1024, 19999, 100},
                                           NtfsCase{4096, 4096, 3071, 2048}));

}  // namespace
}  // namespace quarvel
