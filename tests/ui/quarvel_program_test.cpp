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

TEST(QuarvelProgram, StartsOnAnImageAndPaintsIt) {
  const fs::path program = Program();
  if (program.empty()) GTEST_SKIP() << "the quarvel program is not built beside quarvel-cli";
  testing::TTempFolder folder;
  const std::string image = folder / "disk.img";
  testing::Write_File(image, Test_Image(3000));
  const std::string shot = folder / "shot.png";
  // Its own settings folder: the program remembers the image it opened.
  const testing::TToolRun run = testing::Run_Tool(
      "XDG_CONFIG_HOME='" + (folder / "config") + "' QT_QPA_PLATFORM=offscreen '" +
      program.string() + "' -width:640 -height:480 --screenshot '" + shot + "' '" + image + "'");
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

}  // namespace
}  // namespace quarvel::test
