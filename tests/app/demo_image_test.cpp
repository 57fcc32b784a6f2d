// Builds the demo disk with scripts/make-demo-image (real FAT12, FAT16, FAT32 and NTFS volumes
// made by the Debian tools) and checks that the command line classifies their boot sectors,
// directories and MFT the way it does the hand-made sectors of the other tests, and that it
// finds the partitions and volumes the tools made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "fixtures/cli_runner.h"
#include "fixtures/source_scripts.h"
#include "fixtures/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSector = 512;

fs::path Find_Script() {
  return quarvel::testing::Find_Source_Script("make-demo-image");
}

uint32_t Le(const std::vector<uint8_t>& bytes, uint64_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes.at(at + static_cast<uint64_t>(i));
  return v;
}

struct TPartition {
  uint8_t type;
  uint64_t start;
  uint64_t sectors;
};

// Primary entries from the MBR, then the logical volumes by following the chain of extended
// boot records, whose first entry is relative to its own record and whose link is relative to
// the start of the extended partition.
std::vector<TPartition> Read_Partitions(const std::vector<uint8_t>& disk) {
  std::vector<TPartition> found;
  uint64_t ext_start = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t e = 446 + 16 * static_cast<uint64_t>(i);
    const TPartition p{disk.at(e + 4), Le(disk, e + 8, 4), Le(disk, e + 12, 4)};
    if (p.type == 0) continue;
    found.push_back(p);
    if (p.type == 0x05 || p.type == 0x0F) ext_start = p.start;
  }
  for (uint64_t ebr = ext_start, hops = 0; ebr != 0 && hops < 16; ++hops) {
    const uint64_t base = ebr * kSector;
    if (disk.at(base + 510) != 0x55 || disk.at(base + 511) != 0xAA) break;
    found.push_back(
        {disk.at(base + 446 + 4), ebr + Le(disk, base + 446 + 8, 4), Le(disk, base + 446 + 12, 4)});
    const uint32_t next = Le(disk, base + 462 + 8, 4);
    ebr = next == 0 ? 0 : ext_start + next;
  }
  return found;
}

class DemoImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path script = Find_Script();
    if (script.empty()) {
      fSkip = "scripts/make-demo-image not found above " +
              std::string(std::getenv("QUARVEL_CLI") ? std::getenv("QUARVEL_CLI") : "(unset)");
      return;
    }
    fFolder = new quarvel::testing::TTempFolder();
    fImage = *fFolder / "demo.img";
    const std::string err = *fFolder / "make.err";
    const int raw =
        std::system(("'" + script.string() + "' '" + fImage + "' 2>'" + err + "'").c_str());
    std::ifstream err_stream(err);
    const std::string message(std::istreambuf_iterator<char>(err_stream), {});
    if (message.find("missing tool") != std::string::npos) {
      fSkip = "demo image tools are not installed (scripts/install-deps): " + message;
      return;
    }
    if (raw != 0) {
      fFailure = "make-demo-image failed: " + message;
      return;
    }
    // One read: byte by byte, 96 MiB take seconds in a sanitizer build.
    fDisk.resize(fs::file_size(fImage));
    std::ifstream(fImage, std::ios::binary)
        .read(reinterpret_cast<char*>(fDisk.data()), static_cast<std::streamsize>(fDisk.size()));
  }
  static void TearDownTestSuite() {
    delete fFolder;
    fFolder = nullptr;
    fDisk.clear();
  }

  void SetUp() override {
    if (!fSkip.empty()) GTEST_SKIP() << fSkip;
    ASSERT_TRUE(fFailure.empty()) << fFailure;
  }

  // The data-type cell (view 2) the command line gives one sector.
  static int Data_Type_Cell(uint64_t sector) {
    const auto run = quarvel::testing::Run_Cli("cells '" + fImage + "' --from " +
                                               std::to_string(sector) + " --count 1");
    EXPECT_EQ(0, run.status) << run.err;
    std::istringstream line(run.out);
    uint64_t at = 0;
    int v0 = -1, v1 = -1, v2 = -1;
    line >> at >> v0 >> v1 >> v2;
    EXPECT_EQ(sector, at) << run.out;
    return v2;
  }

  static inline std::string fSkip;
  static inline std::string fFailure;
  static inline quarvel::testing::TTempFolder* fFolder = nullptr;
  static inline std::string fImage;
  static inline std::vector<uint8_t> fDisk;
};

// Three primaries and an extended partition: an MBR has no room for five entries, so the NTFS
// and the second FAT16 volume are logical.
const TPartition kLayout[] = {
    {0x01, 2048, 4096},     // FAT12
    {0x06, 6144, 16384},    // FAT16
    {0x0C, 22528, 135168},  // FAT32
    {0x0F, 157696, 38912},  // extended
    {0x07, 159744, 24576},  // NTFS, logical
    {0x06, 186368, 10240},  // FAT16, logical
};

TEST_F(DemoImage, HasAnMbrWithThreePrimariesAndTwoLogicalVolumes) {
  ASSERT_EQ(96u * 1024 * 1024, fDisk.size());
  EXPECT_EQ(0x55, fDisk[510]);
  EXPECT_EQ(0xAA, fDisk[511]);
  const std::vector<TPartition> found = Read_Partitions(fDisk);
  ASSERT_EQ(std::size(kLayout), found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE("partition " + std::to_string(i + 1));
    EXPECT_EQ(kLayout[i].type, found[i].type);
    EXPECT_EQ(kLayout[i].start, found[i].start);
    EXPECT_EQ(kLayout[i].sectors, found[i].sectors);
  }
}

TEST_F(DemoImage, EveryVolumeStartsWithABootSectorTheClassifierKnows) {
  for (const TPartition& p : kLayout) {
    if (p.type == 0x0F) continue;
    SCOPED_TRACE("volume at " + std::to_string(p.start));
    const uint64_t at = p.start * kSector;
    EXPECT_EQ(0x55, fDisk.at(at + 510));
    EXPECT_EQ(0xAA, fDisk.at(at + 511));
    EXPECT_EQ(102, Data_Type_Cell(p.start));
  }
}

TEST_F(DemoImage, FatRootDirectoriesAreDirectorySectors) {
  for (const TPartition& p : kLayout) {
    if (p.type != 0x01 && p.type != 0x06 && p.type != 0x0C) continue;
    SCOPED_TRACE("FAT volume at " + std::to_string(p.start));
    const uint64_t boot = p.start * kSector;
    ASSERT_EQ(512u, Le(fDisk, boot + 11, 2));
    const uint64_t per_cluster = fDisk.at(boot + 13);
    const uint64_t reserved = Le(fDisk, boot + 14, 2);
    const uint64_t fats = fDisk.at(boot + 16);
    const uint64_t root_entries = Le(fDisk, boot + 17, 2);
    uint64_t fat_sectors = Le(fDisk, boot + 22, 2);
    if (fat_sectors == 0) fat_sectors = Le(fDisk, boot + 36, 4);
    const uint64_t root_dir_sectors = (root_entries * 32 + 511) / 512;
    const uint64_t first_data = p.start + reserved + fats * fat_sectors + root_dir_sectors;
    const uint64_t root = p.type == 0x0C ? first_data + (Le(fDisk, boot + 44, 4) - 2) * per_cluster
                                         : p.start + reserved + fats * fat_sectors;
    // The root holds a label, three folders and a file: all in its first sector.
    ASSERT_EQ('D', fDisk.at(root * kSector)) << "the volume label comes first";
    const int cell = Data_Type_Cell(root);
    EXPECT_TRUE(cell == 51 || cell == 77) << "cell " << cell;
  }
}

TEST_F(DemoImage, NtfsMftStartIsAnMftEntry) {
  const TPartition& ntfs = kLayout[4];
  const uint64_t boot = ntfs.start * kSector;
  ASSERT_EQ("NTFS    ", std::string(fDisk.begin() + static_cast<long>(boot) + 3,
                                    fDisk.begin() + static_cast<long>(boot) + 11));
  const uint64_t per_cluster = fDisk.at(boot + 13);
  uint64_t mft_cluster = 0;
  for (int i = 7; i >= 0; --i) mft_cluster = (mft_cluster << 8) | fDisk.at(boot + 0x30 + i);
  const uint64_t mft = ntfs.start + mft_cluster * per_cluster;
  ASSERT_EQ('F', fDisk.at(mft * kSector)) << "FILE record";
  EXPECT_EQ(204, Data_Type_Cell(mft));
}

// The partition table as the command line reads it, MBR entries and the extended chain alike.
TEST_F(DemoImage, PartitionsListsTheTableTheToolsWrote) {
  const auto run = quarvel::testing::Run_Cli("partitions '" + fImage + "' --json");
  ASSERT_EQ(0, run.status) << run.err;
  const auto items = nlohmann::json::parse(run.out);
  ASSERT_EQ(std::size(kLayout), items.size()) << run.out;
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("partition " + std::to_string(i + 1));
    EXPECT_EQ(i + 1, items[i]["PartitionNumber"]);
    EXPECT_EQ(kLayout[i].type, items[i]["PartitionType"]);
    EXPECT_EQ(kLayout[i].start, items[i]["StartSector"]);
    EXPECT_EQ(kLayout[i].sectors, items[i]["Sectors"]);
    EXPECT_EQ(i >= 4, items[i]["Extended"]) << "the logical volumes lie in the chain";
    EXPECT_EQ("", items[i]["GUID"]);
  }
  EXPECT_EQ("1st ext. partition (NTFS) 12.0 MB", items[4]["Desc"]);
  // The plain form: a heading, then one line per partition, type in hex.
  const auto plain = quarvel::testing::Run_Cli("partitions '" + fImage + "'");
  ASSERT_EQ(0, plain.status) << plain.err;
  EXPECT_TRUE(plain.out.starts_with("No.        Start      Sectors  Id  Boot     Extended GUID"))
      << plain.out;
  EXPECT_EQ(1 + std::size(kLayout),
            static_cast<size_t>(std::count(plain.out.begin(), plain.out.end(), '\n')));
  EXPECT_NE(std::string::npos, plain.out.find(" 159744        24576  07 ")) << plain.out;
  // The details name every partition too.
  const auto info = quarvel::testing::Run_Cli("info '" + fImage + "'");
  ASSERT_EQ(0, info.status) << info.err;
  EXPECT_NE(std::string::npos, info.out.find("Partitions:")) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("2nd ext. partition (FAT16-Huge) 5.00 MB"));
}

// Every FAT and NTFS volume, with the geometry its boot sector gives.
TEST_F(DemoImage, VolumesDescribesEveryFileSystem) {
  const auto run = quarvel::testing::Run_Cli("volumes '" + fImage + "' --json");
  ASSERT_EQ(0, run.status) << run.err;
  const auto volumes = nlohmann::json::parse(run.out);
  const int fs[] = {12, 16, 32, 0, 7, 16};  // 0: the extended container
  size_t at = 0;
  for (size_t i = 0; i < std::size(kLayout); ++i) {
    if (kLayout[i].type == 0x0F) continue;
    SCOPED_TRACE("volume at " + std::to_string(kLayout[i].start));
    ASSERT_LT(at, volumes.size()) << run.out;
    const auto& v = volumes[at++];
    const uint64_t boot = kLayout[i].start * kSector;
    EXPECT_EQ(fs[i], v["FS"]);
    EXPECT_EQ(kLayout[i].start, v["Sector0"]);
    // mkfs.fat fills its partition; NTFS leaves the last sector for the backup boot sector
    // and counts one sector less than mkntfs was given.
    EXPECT_EQ(kLayout[i].sectors - (fs[i] == 7 ? 2 : 0), v["SecsInVolume"]);
    EXPECT_EQ(fDisk.at(boot + 13), v["ClusterSize"]);
    EXPECT_EQ("?:", v["DriveLetter"]) << "an image is no volume of this machine";
    if (fs[i] != 7) {
      EXPECT_EQ(kLayout[i].start + Le(fDisk, boot + 14, 2), v["Fat1"]);
    }
    EXPECT_EQ(0u, v["Info"].get<std::string>().rfind("?: ", 0)) << v["Info"];
  }
  EXPECT_EQ(at, volumes.size());
  // The plain form: the volume text, then one indented line per field.
  const auto plain = quarvel::testing::Run_Cli("volumes '" + fImage + "'");
  ASSERT_EQ(0, plain.status) << plain.err;
  EXPECT_TRUE(plain.out.starts_with("5 FAT or NTFS volumes found:\n")) << plain.out;
  for (const auto& v : volumes) {
    const std::string head = v["Info"].get<std::string>() +
                             "\n  DriveLetter: ?:\n  Name: " + v["Name"].get<std::string>() +
                             "\n  FS: " + v["FS"].dump() + "\n  Sector0: " + v["Sector0"].dump() +
                             "\n";
    EXPECT_NE(std::string::npos, plain.out.find(head)) << head << plain.out;
    EXPECT_NE(std::string::npos,
              plain.out.find("\n  SecsInVolume: " + v["SecsInVolume"].dump() + "\n"));
  }
  EXPECT_EQ(std::string::npos, plain.out.find("Info:")) << "the volume text heads each block";
}

// The window's hover texts for sectors of known regions.
TEST_F(DemoImage, RegionNamesTheVolumeAndRegionOfASector) {
  const uint64_t fat12 = kLayout[0].start;
  const uint64_t fat12_fat1 = fat12 + Le(fDisk, fat12 * kSector + 14, 2);
  const struct {
    uint64_t sector;
    std::string volume_start;  // empty: no volume
    std::string region;
  } cases[] = {
      {100, "", ""},
      {fat12, "?: 2 MB (4,096 sectors), FAT12", "Boot sector"},
      {fat12_fat1, "?: 2 MB (4,096 sectors), FAT12", "Fat1 x000 (0)"},
      {fat12_fat1 + 1, "?: 2 MB (4,096 sectors), FAT12", "Fat1 x155 (341)"},
      {kLayout[4].start, "?: 12 MB (24,574 sectors), NTFS", "Boot sector"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    const auto run =
        quarvel::testing::Run_Cli("region '" + fImage + "' " + std::to_string(c.sector));
    ASSERT_EQ(0, run.status) << run.err;
    // Outside every volume the volume text is empty, not just any text.
    EXPECT_EQ(0u,
              run.out.rfind("Volume: " + c.volume_start + (c.volume_start.empty() ? "\n" : ""), 0))
        << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\nRegion: " + c.region + "\n")) << run.out;
  }
  const auto beyond = quarvel::testing::Run_Cli("region '" + fImage + "' 196608");
  EXPECT_EQ(1, beyond.status);
  EXPECT_NE(std::string::npos, beyond.err.find("beyond")) << beyond.err;
  EXPECT_EQ(2, quarvel::testing::Run_Cli("region '" + fImage + "' 12x").status);
}

TEST_F(DemoImage, VolumeCommandsRefuseBadArguments) {
  const std::string image = "'" + fImage + "'";
  const struct {
    std::string args;
    int status;
    const char* err;
  } cases[] = {
      {"partitions", 2, "partitions expects exactly one IMAGE"},
      {"volumes " + image + " --jsn", 2,
       "unknown option '--jsn'\nTry 'quarvel-cli volumes --help'.\n"},
      {"info " + image + " " + image, 2, "info expects exactly one IMAGE"},
      {"region " + image, 2, "region expects an IMAGE and a SECTOR"},
      {"partitions '" + fImage + ".missing'", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = quarvel::testing::Run_Cli(c.args);
    EXPECT_EQ(c.status, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// The demo disk is there to show what each view can see: every view must have a real share of
// points off its background, and no two views may paint the same picture.
TEST_F(DemoImage, EveryViewHasSomethingToShow) {
  const auto cells = quarvel::testing::Run_Cli("cells '" + fImage + "'");
  ASSERT_EQ(0, cells.status) << cells.err;
  std::map<int, uint64_t> counts[5];
  uint64_t sectors = 0;
  std::istringstream lines(cells.out);
  uint64_t at = 0;
  int v[5];
  while (lines >> at >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]) {
    ++sectors;
    for (int view = 0; view < 5; ++view) ++counts[view][v[view]];
  }
  ASSERT_EQ(fDisk.size() / kSector, sectors);
  for (int view : {0, 1, 3, 4}) {
    // The background is the view's most common value (empty space in every view).
    uint64_t background = 0;
    for (const auto& [value, n] : counts[view]) background = std::max(background, n);
    EXPECT_GT(static_cast<double>(sectors - background) / sectors, 0.25) << "view " << view;
  }
  // The data-type view marks structures only: the directory, boot, file start and MFT classes
  // must all be there, and file starts by the hundred.
  for (int cell : {51, 77, 102, 155, 204})
    EXPECT_GT(counts[2][cell], 0u) << "data-type cell " << cell;
  EXPECT_GT(counts[2][155], 300u) << "file starts";

  std::vector<std::string> pictures;
  for (int view = 0; view < 5; ++view) {
    const std::string png = *fFolder / ("view" + std::to_string(view) + ".png");
    const auto map =
        quarvel::testing::Run_Cli("map '" + fImage + "' --view " + std::to_string(view) +
                                  " --width 768 --height 256 -o '" + png + "'");
    ASSERT_EQ(0, map.status) << map.err;
    std::ifstream in(png, std::ios::binary);
    pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(pictures.back().empty());
    for (int other = 0; other < view; ++other)
      EXPECT_NE(pictures[other], pictures[view]) << "views " << other << " and " << view;
  }
}

// The three exports on the demo disk, as a report would be made: the miniature with its
// caption, the data-type series of the disk's start and a seeded XOR analysis.
TEST_F(DemoImage, ExportsMakeTheCaptionedMapTheSeriesAndTheXorAnalysis) {
  const std::string image = "'" + fImage + "'";
  const std::string png = *fFolder / "demo-map.png";
  const auto picture_run = quarvel::testing::Run_Cli(
      "export-image " + image + " --view 2 --width 320 --height 200 --miniature -o " + png);
  ASSERT_EQ(0, picture_run.status) << picture_run.err;
  const QImage picture(QString::fromStdString(png));
  ASSERT_EQ(320, picture.width());
  ASSERT_EQ(200 + 70, picture.height());
  const QStringList caption = picture.text(QStringLiteral("Description")).split('\n');
  ASSERT_EQ(4, caption.size());
  // 196,608 sectors over 64,000 points: every fourth sector.
  EXPECT_EQ(QStringLiteral("Miniature Δ: 4 sectors, pixels per sector: 1x1"), caption[2]);
  EXPECT_TRUE(caption[1].startsWith(QStringLiteral("196,608 sectors (")))
      << caption[1].toStdString();

  const std::string series = *fFolder / "demo-series.txt";
  ASSERT_EQ(0, quarvel::testing::Run_Cli("export-series " + image +
                                         " --view 2 --width 64 --height 40 -o " + series)
                   .status);
  std::ifstream series_in(series, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(series_in), {});
  EXPECT_EQ(2560, std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(2560, std::count(text.begin(), text.end(), '\r'));
  // Sector 0 holds the partition table, sector 2048 the FAT12 boot sector: their lines say so.
  const auto line = [&](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = text.find("\r\n", at) + 2;
    return std::stoi(text.substr(at, text.find("\r\n", at) - at));
  };
  EXPECT_EQ(Data_Type_Cell(0), line(0));
  EXPECT_EQ(Data_Type_Cell(2048), line(2048));

  const std::string xor_file = *fFolder / "demo-xor.txt";
  ASSERT_EQ(0, quarvel::testing::Run_Cli("export-xor " + image +
                                         " --view 0 --width 64 --height 40 --seed 7 -o " + xor_file)
                   .status);
  std::ifstream xor_in(xor_file, std::ios::binary);
  const std::string xor_text(std::istreambuf_iterator<char>(xor_in), {});
  EXPECT_EQ(1000, std::count(xor_text.begin(), xor_text.end(), '\n'));
}

}  // namespace
