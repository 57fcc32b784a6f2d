// The window's exports: "Save image" writes the map as shown with its caption strip, "Export
// Series" and "Export XOR Analysis" write their text files through one dialog; nothing happens
// before a drive was painted, and a refused or failed write is reported with nothing left
// under the chosen name.
#include <QImage>
#include <QStringList>
#include <filesystem>

#include "engine/map_export.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/lcg_random.h"
#include "main_form_fixture.h"
#include "picture/map_picture.h"
#include "ui/qt_map_surface.h"
#include "ui/ui_test_support.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

class MainFormExportTest : public MainFormTest {
 protected:
  // The lines of a text file the exports wrote, each ended by CR LF.
  static QStringList Crlf_Lines(const std::string& Path) {
    const auto bytes = testing::Read_File(Path);
    QStringList lines = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()))
                            .split(QStringLiteral("\r\n"));
    EXPECT_EQ(QString(), lines.takeLast()) << "the last line must end in CR LF";
    return lines;
  }
};

TEST_F(MainFormExportTest, NothingHappensBeforeADriveWasPainted) {
  When_Modal_Shown([](QWidget* dialog) { Click(dialog, "&Cancel"); });
  Start({});
  Settle(400);
  ASSERT_EQ(nullptr, Map().Get_Drive());
  testing::TScriptedInteraction ui;
  Act("Action_SaveImage")->trigger();
  Settle();
  EXPECT_TRUE(ui.FileDialogs.empty());
  EXPECT_TRUE(ui.Messages.empty());
  // The exports need a drive and say so by being disabled.
  EXPECT_FALSE(Act("Action_ExportSeries")->isEnabled());
  EXPECT_FALSE(Act("Action_ExportXORAnalysis")->isEnabled());
}

// The picture is the map handler's raster pixel for pixel, 70 pixels higher: the strip in the
// map box's colour with the four caption lines drawn on it and stored as the file's text.
TEST_F(MainFormExportTest, SaveImageWritesTheMapAsShownWithItsCaption) {
  const std::string image = Image("disk.v1.img", 20000);
  Start({image});
  // Zoomed in, so the miniature has more sectors than points.
  Act("Action_ZoomIn")->trigger();
  Act("Action_ZoomIn")->trigger();
  Settle();
  for (const bool miniature : {false, true}) {
    SCOPED_TRACE(miniature ? "miniature" : "normal");
    if (miniature) {
      Act("Action_Snapshot")->trigger();
      Settle();
      ASSERT_TRUE(Map().Is_Snapshot());
      ASSERT_GT(Map().Get_MiMu(), 1);
    }
    testing::TScriptedInteraction ui;
    const std::string png = Folder / (miniature ? "mini.png" : "map.png");
    ui.Answer_File(png);
    Act("Action_SaveImage")->trigger();
    ASSERT_EQ(1u, ui.FileDialogs.size());
    const TFileDialogRequest& asked = ui.FileDialogs[0];
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(Default_Picture_Name(*Form->Get_Drive()), asked.FileName);
    EXPECT_TRUE(asked.FileName.ends_with("disk_v1_img.png")) << asked.FileName;

    const TRaster24& raster = Map().Get_BitMap();
    QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(raster.Width(), picture.width());
    ASSERT_EQ(raster.Height() + kCaptionStripHeight, picture.height());
    int differing = 0;
    for (int y = 0; y < raster.Height(); ++y)
      for (int x = 0; x < raster.Width(); ++x) {
        const TColor c = raster.Pixel(x, y);
        differing += picture.pixel(x, y) != qRgb(Red_Of(c), Green_Of(c), Blue_Of(c));
      }
    EXPECT_EQ(0, differing);
    const TColor strip = From_QColor(Form->Map_Box()->Box_Color());
    const QRgb strip_rgb = qRgb(Red_Of(strip), Green_Of(strip), Blue_Of(strip));
    EXPECT_EQ(strip_rgb, picture.pixel(0, picture.height() - 1));
    EXPECT_EQ(strip_rgb, picture.pixel(picture.width() - 1, raster.Height()));
    // Each caption line left its ink within the 15 pixels below its top, right of x = 10.
    for (const int rise : kCaptionLineRise) {
      int ink = 0;
      for (int y = picture.height() - rise; y < picture.height() - rise + 15; ++y)
        for (int x = 0; x < picture.width(); ++x)
          if (picture.pixel(x, y) != strip_rgb) {
            EXPECT_GE(x, kCaptionLeft);
            ++ink;
          }
      EXPECT_GT(ink, 20) << "line " << rise;
    }
    const QStringList text = picture.text(QString::fromLatin1(kCaptionTextKey)).split('\n');
    ASSERT_EQ(4, text.size());
    const auto lines = Map_Caption_Lines(Map(), text[3].toStdString());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], text[i].toStdString());
    EXPECT_FALSE(text[3].isEmpty());
  }
}

TEST_F(MainFormExportTest, BothExportsShareOneDialogAndWriteWhatTheEngineWrites) {
  Start({Image("a.img", 2000)});
  testing::TScriptedInteraction ui;
  const std::string series = Folder / "series.txt";
  const std::string xor_file = Folder / "xor.txt";
  ui.Answer_File(series);
  ui.Answer_File(xor_file);
  ui.Answer_File(std::nullopt);  // Cancel: nothing is written
  Form->Xor_Random().Set_Seed(99);
  Act("Action_ExportSeries")->trigger();
  Act("Action_ExportXORAnalysis")->trigger();
  Act("Action_ExportSeries")->trigger();
  ASSERT_EQ(3u, ui.FileDialogs.size());
  for (const TFileDialogRequest& asked : ui.FileDialogs) {
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ("Export visible series", asked.Title);
    EXPECT_EQ("TXT", asked.DefaultExt);
    EXPECT_EQ("Untitled", asked.FileName);
    EXPECT_EQ("Text file (*.TXT)|*.TXT|All files (*.*)|*.*", asked.Filter);
  }

  const QStringList cells = Crlf_Lines(series);
  ASSERT_EQ(Map().RightBottom_Point() - Map().TopLeft_Point() + 1, cells.size());
  for (int64_t i = Map().TopLeft_Point(); i <= Map().RightBottom_Point(); ++i)
    ASSERT_EQ(QString::number(Map().Get_Point_Raw(i)), cells[static_cast<qsizetype>(i)]) << i;
  // The window's generator with the same seed gives the same file as the engine's own run.
  TLcgRandom same(99);
  Export_Xor_Analysis(Map(), same, Folder / "again.txt");
  EXPECT_EQ(testing::Read_File(Folder / "again.txt"), testing::Read_File(xor_file));
  EXPECT_EQ(1000, Crlf_Lines(xor_file).size());
  // The image and the three files: the cancelled export wrote nothing, nothing was left beside.
  EXPECT_EQ(4, std::distance(fs::directory_iterator(Folder.Path()), {}));
}

// Refused names and folders that cannot be written in: the system's reason is shown, nothing
// appears under the name, the image stays as it was.
TEST_F(MainFormExportTest, RefusedOrFailedWritesAreReportedAndLeaveNothing) {
  const std::string image = Image("shown.img", 500);
  Start({image});
  fs::create_directory(Folder / "folder");
  testing::TTempFolder other;
  const std::string unwritable = testing::Unwritable_Folder(other.Path());
  struct TCase {
    const char* action;
    std::string target;
    std::string reason;
  };
  std::vector<TCase> cases = {
      {"Action_SaveImage", image, "It is a file of the drive being shown"},
      {"Action_ExportSeries", Folder / "folder", "It is a folder"},
      {"Action_ExportXORAnalysis", "/dev/null", "It is a character device"},
  };
  if (!unwritable.empty())
    for (const char* action : {"Action_SaveImage", "Action_ExportSeries"})
      cases.push_back({action, unwritable + "/out", "Permission denied"});
  const auto image_bytes = testing::Read_File(image);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.action + (" " + c.target));
    testing::TScriptedInteraction ui;
    ui.Answer_File(c.target);
    ui.Answer(mrOk);
    Act(c.action)->trigger();
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_TRUE(
        ui.Messages[0].Msg.starts_with("Cannot create file \"" + c.target + "\". " + c.reason))
        << ui.Messages[0].Msg;
  }
  EXPECT_EQ(image_bytes, testing::Read_File(image));
  EXPECT_TRUE(fs::is_empty(Folder / "folder"));
  if (!unwritable.empty() && unwritable != "/sys") {
    EXPECT_TRUE(fs::is_empty(unwritable));
  }
}

}  // namespace
}  // namespace quarvel::test
