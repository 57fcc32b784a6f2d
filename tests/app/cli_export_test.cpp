// The window's exports on the command line: export-image, export-series and export-xor, run as
// a program.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/test_files.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// Images have every fourth sector zeroed (0, 4, 8, …), so a 300-sector image holds 75 zero sectors
// among pattern sectors.
class CliExport : public ::testing::Test {
 protected:
  // Text sectors between runs of zero sectors: entropy tells them apart.
  std::string Image(const std::string& name, int sectors) {
    std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(sectors) * 512, 9);
    for (int s = 0; s < sectors; s += 4) std::fill_n(bytes.begin() + s * 512, 512, 0);
    const std::string path = folder / name;
    Write_File(path, bytes);
    return path;
  }
  // Splits on `end` and returns the pieces before each occurrence. Text that does not end in `end`
  // fails the check. An empty text gives no lines.
  static std::vector<std::string> Split(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
      lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(text.size(), start) << "text after the last line end";
    return lines;
  }
  static std::string Text_Of(const std::string& path) {
    const auto bytes = Read_File(path);
    return std::string(bytes.begin(), bytes.end());
  }
  TTempFolder folder;
};

TEST_F(CliExport, ImageIsTheMapPictureWithTheCaptionStrip) {
  const std::string image = Image("m.img", 300);
  const std::string map = folder / "map.png";
  const std::string captioned = folder / "captioned.png";
  const std::string options = " --view 0 --width 64 --height 12 --scale 2 --row 3 -o ";
  // The plain map is rendered with the same options, so it is the reference for the upper part of
  // the captioned picture.
  ASSERT_EQ(0, Run_Cli("map " + image + options + map).status);
  const TCliRun run = Run_Cli("export-image " + image + options + captioned);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);

  const QImage plain(QString::fromStdString(map));
  const QImage picture(QString::fromStdString(captioned));
  ASSERT_FALSE(picture.isNull());
  ASSERT_EQ(plain.width(), picture.width());
  // The caption strip adds 70 rows at the bottom and nothing at the sides.
  ASSERT_EQ(plain.height() + 70, picture.height());
  // Both pictures are converted to RGB32 before comparing, so only pixels count and not the stored
  // format.
  EXPECT_EQ(
      plain.convertToFormat(QImage::Format_RGB32),
      picture.copy(0, 0, plain.width(), plain.height()).convertToFormat(QImage::Format_RGB32));
  // The bottom-left pixel belongs to the strip's light gray background.
  EXPECT_EQ(qRgb(240, 240, 240), picture.pixel(0, picture.height() - 1));
  // The caption text is also stored in the PNG under the key "Description", one caption line per
  // element.
  const QStringList lines = picture.text(QStringLiteral("Description")).split('\n');
  ASSERT_EQ(4, lines.size());
  EXPECT_TRUE(lines[0].contains(QString::fromStdString(image))) << lines[0].toStdString();
  // 32 points a row at scale 2, six rows of the ten, scrolled by three rows.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("300 sectors (")));
  // Width 64 / scale 2 gives 32 sectors a row, and height 12 / 2 gives 6 rows. Row 3 starts at 96,
  // and 6 × 32 = 192 sectors end at 287. That is 96/300 = 32% to 288/300 = 96%.
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("), clipping: Sectors 96 to 287 (32-96%)")))
      << lines[1].toStdString();
  EXPECT_EQ(QStringLiteral("Miniature Δ: 1 sectors, pixels per sector: 2x2"), lines[2]);
}

TEST_F(CliExport, SeriesHoldsTheValuesOfTheVisibleSectors) {
  const std::string image = Image("s.img", 300);
  struct TCase {
    std::string options;
    int from, count;
  };
  // The first case shows 20 × 5 = 100 sectors from row 4, that is from sector 80. The miniature
  // case shows 10 × 10 = 100 from 0.
  const TCase cases[] = {
      {"--width 20 --height 5 --row 4", 80, 100},
      {"--width 50 --height 50", 0, 300},  // fewer sectors than points
      {"--width 10 --height 10 --miniature", 0, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string out = folder / "series.txt";
    const TCliRun run = Run_Cli("export-series " + image + " --view 3 " + c.options + " -o " + out);
    ASSERT_EQ(0, run.status) << run.err;
    const TCliRun values = Run_Cli("values " + image + " --view 3 --from " +
                                   std::to_string(c.from) + " --count " + std::to_string(c.count));
    // The series file ends its lines with CRLF and values ends them with LF, so each is split by
    // its own ending before the lines are compared.
    EXPECT_EQ(Split(values.out, "\n"), Split(Text_Of(out), "\r\n"));
  }
}

TEST_F(CliExport, XorAnalysisIsRepeatableFromItsSeed) {
  const std::string image = Image("x.img", 400);
  const std::string map = image + " --view 0 --width 16 --height 8 --row 5";
  const std::string a = folder / "a.txt";
  const std::string b = folder / "b.txt";
  const std::string c = folder / "c.txt";
  ASSERT_EQ(0, Run_Cli("export-xor " + map + " --seed 42 -o " + a).status);
  ASSERT_EQ(0, Run_Cli("export-xor " + map + " --seed 42 -o " + b).status);
  EXPECT_EQ(Read_File(a), Read_File(b));
  const auto lines = Split(Text_Of(a), "\r\n");
  // Each of the 1000 lines has five commas, so six fields.
  ASSERT_EQ(1000u, lines.size());
  for (const std::string& line : lines) ASSERT_EQ(5, std::count(line.begin(), line.end(), ','));

  // Without --seed the seed taken is told, and gives the same file again.
  const TCliRun unseeded = Run_Cli("export-xor " + map + " -o " + c);
  ASSERT_EQ(0, unseeded.status) << unseeded.err;
  ASSERT_TRUE(unseeded.err.starts_with("quarvel-cli: seed ")) << unseeded.err;
  // "quarvel-cli: seed " is 18 characters. The seed is what follows it, up to the final newline,
  // which is dropped by the minus 19.
  const std::string seed = unseeded.err.substr(18, unseeded.err.size() - 19);
  ASSERT_EQ(0, Run_Cli("export-xor " + map + " --seed " + seed + " -o " + b).status);
  EXPECT_EQ(Read_File(c), Read_File(b));
}

TEST_F(CliExport, BadArgumentsAndFoldersThatCannotBeWritten) {
  const std::string image = Image("b.img", 10);
  const std::string map = image + " --view 0 --width 8 --height 8";
  // 4294967296 is 2^32, one more than the largest 32-bit unsigned value. A missing image is a
  // failed run (1), not a usage error (2).
  const std::pair<std::string, int> usage[] = {
      {"export-image " + map, 2},
      {"export-series " + image + " --width 8 --height 8 -o x.txt", 2},
      {"export-xor " + map + " --seed 4294967296 -o x.txt", 2},
      {"export-series " + map + " --row 1 --miniature -o x.txt", 2},
      {"export-xor " + folder / "missing.img --view 0 --width 8 --height 8 -o x.txt", 1},
  };
  for (const auto& [args, status] : usage) {
    const TCliRun run = Run_Cli(args);
    EXPECT_EQ(status, run.status) << args << "\n" << run.err;
    // Every refusal, usage error or not, says why on stderr.
    EXPECT_FALSE(run.err.empty()) << args;
  }
  TTempFolder other;
  const std::string unwritable = Unwritable_Folder(other.Path());
  // When the process can write everywhere, as root can, no unwritable folder exists and the test
  // is skipped.
  if (unwritable.empty()) GTEST_SKIP() << "every folder is writable for this user";
  for (const char* command : {"export-image ", "export-series ", "export-xor "}) {
    const std::string target = unwritable + "/out";
    const TCliRun run = Run_Cli(command + map + " -o " + target);
    EXPECT_EQ(1, run.status) << command;
    // Each export command reports the same "Cannot create file" line at the end of stderr, with
    // the system's reason, and exits with status 1.
    EXPECT_TRUE(run.err.ends_with("quarvel-cli: Cannot create file \"" + target +
                                  "\". Permission denied\n"))
        << run.err;
  }
  EXPECT_FALSE(fs::exists(folder / "x.txt"));
}

}  // namespace
}  // namespace quarvel::testing
