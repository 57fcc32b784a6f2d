// The map commands of quarvel-cli, run as a program: values, analyze and map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pb_hdl.h"
#include "fixtures/cli_runner.h"
#include "fixtures/loop_device.h"
#include "fixtures/test_files.h"

namespace quarvel::testing {
namespace {

class CliMap : public ::testing::Test {
 protected:
  // Sectors of zeros, then of text, then a boot sector: each view tells them apart.
  std::string Image(const std::string& name, int zero_sectors, int text_sectors) {
    std::vector<uint8_t> bytes(static_cast<size_t>(zero_sectors) * 512, 0);
    const std::string text = "The map of a drive, sector by sector. ";
    for (int i = 0; i < text_sectors * 512; ++i)
      bytes.push_back(static_cast<uint8_t>(text[static_cast<size_t>(i) % text.size()]));
    std::vector<uint8_t> boot(512, 0);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    bytes.insert(bytes.end(), boot.begin(), boot.end());
    const std::string path = folder / name;
    Write_File(path, bytes);
    return path;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  TTempFolder folder;
};

TEST_F(CliMap, ValuesComeFromTheDriveOrFromADataFileOfTheSameDrive) {
  const std::string image = Image("a.img", 2, 2);
  const TCliRun mean = Run_Cli("values " + image + " --view 3");
  EXPECT_EQ(0, mean.status) << mean.err;
  const auto cells = Lines(mean.out);
  ASSERT_EQ(5u, cells.size());
  EXPECT_EQ("1", cells[0]);  // zeros
  EXPECT_NE("1", cells[2]);  // text
  EXPECT_EQ("1", cells[4]);  // the boot sector's two bytes hardly move the mean
  const TCliRun types = Run_Cli("values " + image + " --view 2 --from 4");
  EXPECT_EQ("102\n", types.out);

  const std::string qvd = folder / "a.qvd";
  const TCliRun analyze = Run_Cli("analyze " + image + " --views 3 -o " + qvd);
  ASSERT_EQ(0, analyze.status) << analyze.err;
  const auto file = Read_File(qvd);
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(0x06, file[0]);
  EXPECT_EQ(0x1B, file[1]);
  const TCliRun loaded = Run_Cli("values " + image + " --view 3 --qvd " + qvd);
  EXPECT_EQ(mean.out, loaded.out);
  EXPECT_EQ("", loaded.err);  // same drive: no question
}

TEST_F(CliMap, ADataFileOfAnotherDriveIsUsedOnlyWithYes) {
  const std::string text_image = Image("text.img", 0, 3);
  const std::string zero_image = Image("zero.img", 3, 0);
  const std::string qvd = folder / "text.qvd";
  ASSERT_EQ(0, Run_Cli("analyze " + text_image + " --views 0 -o " + qvd).status);

  const TCliRun declined = Run_Cli("values " + zero_image + " --view 0 --count 1 --qvd " + qvd);
  EXPECT_EQ("1\n", declined.out);  // computed from the zero sector itself
  EXPECT_NE(std::string::npos, declined.err.find("created for a different drive")) << declined.err;
  EXPECT_TRUE(declined.err.ends_with("\nquarvel-cli: answer taken: No (default)\n"))
      << declined.err;
  const TCliRun accepted =
      Run_Cli("values " + zero_image + " --view 0 --count 1 --yes --qvd " + qvd);
  EXPECT_NE("1\n", accepted.out);  // the text image's entropy, from the file
  EXPECT_TRUE(accepted.err.ends_with("\nquarvel-cli: answer taken: Yes (--yes)\n")) << accepted.err;
  EXPECT_EQ(Run_Cli("values " + text_image + " --view 0 --count 1").out, accepted.out);
}

TEST_F(CliMap, MapPaintsTheWindowsPictureAndLabels) {
  const std::string image = Image("m.img", 10, 0);  // 11 sectors
  const std::string png = folder / "m.png";
  const TCliRun painted =
      Run_Cli("map " + image + " --view 0 --width 20 --height 4 --scale 2 -o " + png);
  ASSERT_EQ(0, painted.status) << painted.err;
  QImage picture(QString::fromStdString(png));
  ASSERT_FALSE(picture.isNull());
  // 10 points a row at scale 2, two rows of which the second is partly filled.
  EXPECT_EQ(20, picture.width());
  EXPECT_EQ(4, picture.height());
  EXPECT_EQ(qRgb(97, 0, 97), picture.pixel(0, 0));  // a zero sector: cell 1
  // Sector 10, the boot sector: two lone bytes give entropy cell 2.
  const TColor boot = TPbHdl::Cell_Color(2);
  EXPECT_EQ(qRgb(Red_Of(boot), Green_Of(boot), Blue_Of(boot)), picture.pixel(1, 3));
  EXPECT_EQ(qRgb(240, 240, 240), picture.pixel(2, 2));  // past the last sector

  const TCliRun labels = Run_Cli("map " + image + " --view 0 --width 20 --height 4 --scale 2");
  EXPECT_EQ("Sectors 0 to 10 (0-100%)\n4/1\n\n", labels.out);
}

TEST_F(CliMap, MapScrollsToARowAndSamplesInMiniature) {
  const std::string image = Image("big.img", 999, 0);  // 1,000 sectors
  const TCliRun scrolled = Run_Cli("map " + image + " --view 0 --width 10 --height 10 --row 50");
  EXPECT_EQ("Sectors 500 to 599 (50-60%)\n1/1\n\n", scrolled.out) << scrolled.err;
  const TCliRun last = Run_Cli("map " + image + " --view 0 --width 10 --height 10 --row 5000");
  EXPECT_EQ("Sectors 900 to 999 (90-100%)\n1/1\n\n", last.out) << last.err;
  const TCliRun miniature =
      Run_Cli("map " + image + " --view 0 --width 30 --height 10 --miniature");
  EXPECT_NE(std::string::npos, miniature.out.find("Miniature Δ: 4")) << miniature.out;
}

TEST_F(CliMap, TheTwoTerabyteQuestionIsAcceptedWithYes) {
  // Sparse: one sector more than the map can hold, without taking the space.
  const std::string huge = folder / "huge.img";
  Write_File(huge, {});
  std::filesystem::resize_file(huge, (TPbHdl::kMaxPoints + 1) * 512);
  const std::string map = "map " + huge + " --view 3 --width 10 --height 10";
  const TCliRun declined = Run_Cli(map);
  EXPECT_EQ(1, declined.status);
  EXPECT_EQ("", declined.out);
  EXPECT_NE(std::string::npos, declined.err.find("Drive is larger than 2 TB")) << declined.err;
  EXPECT_TRUE(declined.err.ends_with("\nquarvel-cli: answer taken: Cancel (default)\n"))
      << declined.err;
  const TCliRun accepted = Run_Cli(map + " --yes");
  EXPECT_EQ(0, accepted.status) << accepted.err;
  EXPECT_EQ("Sectors 0 to 99 (0-0%)\n1/1\n\n", accepted.out);
  EXPECT_TRUE(accepted.err.ends_with("\nquarvel-cli: answer taken: OK (--yes)\n")) << accepted.err;
}

TEST_F(CliMap, AFileThatIsNoDataFileIsNamedSo) {
  const std::string image = Image("x.img", 1, 0);
  const std::string junk = folder / "notqvd.bin";
  Write_File(junk, Pattern(3000, 5));
  const std::string empty = folder / "empty.qvd";
  Write_File(empty, {});
  // A text item first, but not the program's version text.
  const std::string other = folder / "other.qvd";
  Write_File(other, {0x06, 0x02, 'h', 'i', 0x06, 0x00, 0x06, 0x01, 0x1A, 0x01, 0x00});
  for (const std::string& file : {junk, empty, other}) {
    const TCliRun run = Run_Cli("values " + image + " --view 0 --qvd " + file);
    EXPECT_EQ(1, run.status) << file;
    EXPECT_EQ("", run.out) << file;
    EXPECT_EQ("quarvel-cli: \"" + file + "\" is not a Quarvel data file.\n", run.err);
  }
}

// Data files and pictures are written only to new names and regular files: never onto a
// device, a FIFO, a folder or the image being read, whatever name or link leads there.
TEST_F(CliMap, OutputsNeverGoOntoADeviceAFifoOrTheImageShown) {
  const std::string image = Image("shown.img", 20, 20);
  ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0600));
  std::filesystem::create_directory(folder / "folder");
  std::filesystem::create_symlink(image, folder / "link.img");
  // Apart, so that ageing and recording the folder never touch the device itself.
  TTempFolder devices;
  std::filesystem::create_symlink("/dev/null", devices / "null");
  const std::string other = Image("other.img", 2, 2);
  // A loop device of another file, attached writable where this machine allows.
  TLoopDevice loop(other, false);
  const std::vector<uint8_t> other_bytes = Read_File(other);

  struct TCase {
    std::string target;
    std::string reason;
  };
  std::vector<TCase> cases = {
      {folder / "fifo", "It is a FIFO"},
      {folder / "folder", "It is a folder"},
      {"/dev/null", "It is a character device"},
      {devices / "null", "It is a character device"},
      {image, "It is a file of the drive being shown"},
      {folder / "link.img", "It is a file of the drive being shown"},
  };
  if (!loop.Device().empty()) cases.push_back({loop.Device(), "It is a block device"});
  Age_Files(folder.Path());
  const auto before = Folder_State(folder.Path());
  for (const auto& c : cases) {
    for (const std::string& command :
         {"analyze " + image + " --views 0 -o ",
          "map " + image + " --view 0 --width 8 --height 8 -o ",
          "export-image " + image + " --view 0 --width 8 --height 8 -o ",
          "export-series " + image + " --view 0 --width 8 --height 8 -o ",
          "export-xor " + image + " --view 0 --width 8 --height 8 --seed 1 -o "}) {
      const TCliRun run = Run_Cli(command + c.target);
      EXPECT_EQ(1, run.status) << command << c.target;
      // Refused before the drive is evaluated: the refusal is all that is said.
      EXPECT_TRUE(
          run.err.starts_with("quarvel-cli: Cannot create file \"" + c.target + "\". " + c.reason))
          << run.err;
      EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    }
  }
  EXPECT_EQ(before, Folder_State(folder.Path()));
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
  if (!loop.Device().empty()) {
    std::vector<uint8_t> through(other_bytes.size());
    std::ifstream(loop.Device(), std::ios::binary)
        .read(reinterpret_cast<char*>(through.data()),
              static_cast<std::streamsize>(through.size()));
    EXPECT_EQ(other_bytes, through) << "the loop device's bytes changed";
    EXPECT_TRUE(loop.Detach()) << loop.Why_Not();
  }
}

TEST_F(CliMap, AnalyzeWithAnyJobsResumedOrNotWritesTheSameFile) {
  const std::string image = Image("j.img", 300, 500);
  const auto analyze = [&](const std::string& options, const std::string& qvd) {
    const TCliRun run = Run_Cli("analyze " + image + " " + options + " -o " + folder / qvd);
    EXPECT_EQ(0, run.status) << options << "\n" << run.err;
    return run;
  };
  analyze("--jobs 1", "one.qvd");
  analyze("--jobs 3", "three.qvd");
  EXPECT_EQ(Read_File(folder / "one.qvd"), Read_File(folder / "three.qvd"));

  // A file of views 0 and 3 taken up for views 0, 3 and 4 ends as a run of all three.
  analyze("--views 0,3,4", "fresh.qvd");
  analyze("--views 0,3", "part.qvd");
  analyze("--views 0,3,4 --jobs 2 --resume", "part.qvd");
  EXPECT_EQ(Read_File(folder / "fresh.qvd"), Read_File(folder / "part.qvd"));

  // Another image's file is neither taken up nor overwritten.
  const std::string other = Image("other.img", 3, 0);
  const auto before = Read_File(folder / "part.qvd");
  const TCliRun refused = Run_Cli("analyze " + other + " --resume -o " + folder / "part.qvd");
  EXPECT_EQ(1, refused.status);
  EXPECT_NE(std::string::npos, refused.err.find("holds the values of another drive"))
      << refused.err;
  EXPECT_EQ(before, Read_File(folder / "part.qvd"));

  // A dry run says what the run takes and writes nothing: 801 sectors, five blocks of cells.
  const TCliRun dry = Run_Cli("analyze " + image + " --jobs 1 --dry-run -o " + folder / "d.qvd");
  EXPECT_EQ(0, dry.status) << dry.err;
  EXPECT_TRUE(dry.out.starts_with("sectors: 801\nworkers: 1\nmemory needed: 4.80 MB\n")) << dry.out;
  EXPECT_FALSE(std::filesystem::exists(folder / "d.qvd"));
}

TEST_F(CliMap, BadArgumentsAndFiles) {
  const std::string image = Image("x.img", 1, 0);
  const std::pair<std::string, int> cases[] = {
      {"values " + image, 2},
      {"values " + image + " --view 5", 2},
      {"analyze " + image, 2},
      {"analyze " + image + " --views 0,9 -o " + folder / "x.qvd", 2},
      {"analyze " + image + " --jobs 0 -o " + folder / "x.qvd", 2},
      {"analyze " + image + " --jobs two -o " + folder / "x.qvd", 2},
      {"map " + image + " --view 0 --width 0 --height 5", 2},
      {"map " + image + " --view 0 --width 5 --height 5 --scale 0", 2},
      {"values " + folder / "missing.img" + " --view 0", 1},
      {"values " + image + " --view 0 --qvd " + folder / "missing.qvd", 1},
      {"map " + image + " --view 0 --width 5 --height 5 -o " + folder / "no/such/dir.png", 1},
  };
  for (const auto& [args, status] : cases) {
    const TCliRun run = Run_Cli(args);
    EXPECT_EQ(status, run.status) << args << "\n" << run.err;
    EXPECT_FALSE(run.err.empty()) << args;
  }
}

}  // namespace
}  // namespace quarvel::testing
