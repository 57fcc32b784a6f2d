// The quarvel program itself: started on an image with the screenshot switch, it comes up with
// the Qt dialogs and settings installed, paints the map and saves a picture of its window.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSet>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"
#include "main_form_fixture.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

// The program is built beside the command-line one.
fs::path Program() {
  const char* cli = std::getenv("QUARVEL_CLI");
  if (!cli) return {};
  const fs::path program = fs::path(cli).parent_path() / "quarvel";
  return fs::exists(program) ? program : fs::path();
}

// How the program reaches a screen: Qt's offscreen platform, and a real X server without a
// screen (xvfb-run), as on a desktop.
struct TDisplay {
  const char* Name;
  const char* Launcher;  // put before the program; needs the tool named by Tool
  const char* Tool;
};

class QuarvelProgram : public ::testing::TestWithParam<TDisplay> {};

INSTANTIATE_TEST_SUITE_P(Displays, QuarvelProgram,
                         ::testing::Values(TDisplay{"Offscreen", "QT_QPA_PLATFORM=offscreen", ""},
                                           TDisplay{"Xvfb",
                                                    "QT_QPA_PLATFORM=xcb xvfb-run -a -s "
                                                    "'-screen 0 1024x768x24'",
                                                    "xvfb-run"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(QuarvelProgram, StartsOnAnImageAndPaintsIt) {
  const fs::path program = Program();
  if (program.empty()) GTEST_SKIP() << "the quarvel program is not built beside quarvel-cli";
  const TDisplay display = GetParam();
  if (*display.Tool && !testing::Tool_Available(display.Tool))
    GTEST_SKIP() << display.Tool << " is not installed (scripts/install-deps installs xvfb)";
  testing::TTempFolder folder;
  const std::string image = folder / "disk.img";
  testing::Write_File(image, Test_Image(3000));
  const std::string shot = folder / "shot.png";
  // On X the platform plugin talks to D-Bus, whose library keeps a buffer until exit: not
  // ours, so the leak checker of sanitizer builds is told to let it be.
  const std::string suppressions = folder / "lsan.supp";
  std::ofstream(suppressions) << "leak:libdbus\n";
  // Its own settings folder: the program remembers the image it opened.
  const testing::TToolRun run =
      testing::Run_Tool("LSAN_OPTIONS=suppressions='" + suppressions + "' " + "XDG_CONFIG_HOME='" +
                        (folder / "config") + "' " + display.Launcher + " '" + program.string() +
                        "' -width:640 -height:480 --screenshot '" + shot + "' '" + image + "'");
  ASSERT_EQ(0, run.ExitCode) << run.Output;

  QImage picture;
  ASSERT_TRUE(picture.load(QString::fromStdString(shot)));
  EXPECT_EQ(QSize(640, 480), picture.size());
  // A painted map has many colours; an empty window a few greys.
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 20);

  std::ifstream settings(folder / "config/Velden Software/Quarvel.conf");
  const std::string stored{std::istreambuf_iterator<char>(settings), {}};
  EXPECT_NE(std::string::npos, stored.find("RecentImages=\"" + image + ";\"")) << stored;
}

// --help and --version answer and end before any window: no display is needed (the X platform
// without a display would end the program with an error instead).
TEST(QuarvelProgramSwitches, HelpAndVersionNeedNoDisplay) {
  const fs::path program = Program();
  if (program.empty()) GTEST_SKIP() << "the quarvel program is not built beside quarvel-cli";
  const std::pair<std::string, std::string> cases[] = {
      {"--help", "usage: quarvel [IMAGE ...] [-width W] [-height H]"},
      {"-h", "usage: quarvel [IMAGE ...]"},
      {"--version", "Quarvel (Version 0.12)\n"},
      {"some.img --version", "Quarvel (Version 0.12)\n"},
  };
  for (const auto& [args, start] : cases) {
    const testing::TToolRun run = testing::Run_Tool(
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + program.string() + "' " + args);
    EXPECT_EQ(0, run.ExitCode) << args << "\n" << run.Output;
    EXPECT_TRUE(run.Output.starts_with(start)) << args << "\n" << run.Output;
  }
}

}  // namespace
}  // namespace quarvel::test
