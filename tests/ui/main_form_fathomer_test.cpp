// The window's explorer and options commands: enabled with a drive, an explorer started at the
// hovered sector with its command line whole, the pointer back where the context menu opened.
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/program_options.h"
#include "fs/boot_sector_builder.h"
#include "main_form_fixture.h"
#include "ui/f_option.h"
#include "ui/ui_test_support.h"

namespace quarvel::test {
namespace {

// A stand-in explorer: writes its arguments, each ended by a NUL, and its working folder next to
// itself, the arguments' file last and whole.
constexpr const char* kFakeExplorer =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "pwd > \"$here/cwd\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$here/argv.tmp\"\n"
    "mv \"$here/argv.tmp\" \"$here/argv\"\n";

class CallFathomerTest : public MainFormTest {
 protected:
  CallFathomerTest() { Program_Options() = TProgramOptions{}; }
  ~CallFathomerTest() override { Program_Options() = TProgramOptions{}; }

  // Installs the stand-in explorer in Folder/Dir and returns its path.
  std::string Fake_Explorer(const std::string& Dir) {
    std::filesystem::create_directory(Folder / Dir);
    const std::string path = Folder / (Dir + "/fathomer");
    std::ofstream(path) << kFakeExplorer;
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
  }

  // The arguments the stand-in explorer in Folder/Dir recorded; waits for it to have run.
  std::vector<std::string> Recorded_Arguments(const std::string& Dir) {
    const std::string file = Folder / (Dir + "/argv");
    for (int round = 0; round < 3000 && !std::filesystem::exists(file); ++round) Settle(10);
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << "the explorer did not run";
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    std::filesystem::remove(file);
    return arguments;
  }
  std::string Recorded_Folder(const std::string& Dir) {
    std::ifstream in(Folder / (Dir + "/cwd"));
    std::string line;
    std::getline(in, line);
    return line;
  }
};

TEST_F(CallFathomerTest, TheExplorerStartsAtTheHoveredSectorWithItsCommandLineWhole) {
  // A FAT16 volume image whose sector kDirSector starts a directory; a name a shell would cut
  // into several words and commands.
  const std::string image = Folder / "it's a \"disk\"; touch pwned.img";
  std::vector<uint8_t> bytes = Test_Image(100);
  const auto boot = testing::Fat16_Boot().Bytes();
  std::copy(boot.begin(), boot.end(), bytes.begin());
  testing::Write_File(image, bytes);
  const std::string explorer = Fake_Explorer("fat explorer");

  Start({image});
  ASSERT_NE(nullptr, Form->Get_Drive());
  EXPECT_TRUE(Act("Action_Fathomer")->isEnabled());
  EXPECT_TRUE(Act("Action_Fathomer2")->isEnabled());
  Act("Action_View_Datatype")->trigger();
  Hover(kDirSector);
  ASSERT_EQ("dir start", Text("Label_Value"));

  // Not set up yet: the user is asked to, and nothing starts.
  QString asked;
  When_Modal_Shown([&](QWidget* box) {
    asked = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
    Click(box, "Cancel");
  });
  Act("Action_Fathomer2")->trigger();
  Settle();
  EXPECT_EQ("Please specify the location of Velden's Fathomer in the Options menu.", asked);

  Program_Options().FathomerFATPath = explorer;
  QCursor::setPos(40, 30);
  Form->PopupMenu1Popup(QPoint(1, 1));
  Form->Map_Context_Menu()->hide();
  QCursor::setPos(7, 9);
  Act("Action_Fathomer")->trigger();
  const std::vector<std::string> expected = {
      "/D" + image + ":",
      "/Vname=BOOT16,fs=16,s0=0,c0=89,cs=4,f1=1,f2=33,fs=32,rc=0,rs=65,re=512,dr=97", "/s10",
      "/w3"};
  EXPECT_EQ(expected, Recorded_Arguments("fat explorer"));
  EXPECT_EQ(Folder / "fat explorer", Recorded_Folder("fat explorer"));
  EXPECT_EQ(QPoint(40, 30), QCursor::pos()) << "back where the context menu opened";

  // The Tools menu's command leaves the pointer alone.
  Hover(50);
  ASSERT_NE("dir start", Text("Label_Value"));
  QCursor::setPos(7, 9);
  Act("Action_Fathomer2")->trigger();
  const auto second = Recorded_Arguments("fat explorer");
  ASSERT_EQ(4u, second.size());
  EXPECT_EQ("/s50", second[2]);
  EXPECT_EQ("/w1", second[3]);
  EXPECT_EQ(QPoint(7, 9), QCursor::pos());
  for (const std::string& where : {Folder.Path(), Folder / "fat explorer"})
    EXPECT_FALSE(std::filesystem::exists(where + "/pwned")) << where;
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(CallFathomerTest, WithoutADriveOnlyTheOptionsCanBeReached) {
  When_Modal_Shown([](QWidget* dialog) { Click(dialog, "&Cancel"); });
  Start({});
  Settle(300);
  ASSERT_EQ(nullptr, Form->Get_Drive());
  EXPECT_FALSE(Act("Action_Fathomer")->isEnabled());
  EXPECT_FALSE(Act("Action_Fathomer2")->isEnabled());
  ASSERT_TRUE(Act("Action_Options")->isEnabled());

  QString caption;
  When_Modal_Shown([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    auto* form = qobject_cast<Tf_option*>(dialog);
    ASSERT_NE(nullptr, form);
    form->Edit_SampleRate->setText(QStringLiteral("256"));
    Click(dialog, "OK");
  });
  Act("Action_Options")->trigger();
  Settle();
  EXPECT_EQ("Options", caption);
  EXPECT_EQ(256, Program_Options().SampleRate);
  EXPECT_EQ("256", Store.Read_String(kOptionsKey, "SampleRate"));
  EXPECT_EQ(nullptr, Form->findChild<Tf_option*>()) << "freed after use";
}

}  // namespace
}  // namespace quarvel::test
