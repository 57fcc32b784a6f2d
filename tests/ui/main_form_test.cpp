// The main window: start-up, commands and their enabling rules, the command line, and what
// hovering over the map tells.
#include "ui/main_form.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "drive/memory_drive.h"
#include "drive/recent_images.h"
#include "engine/colors.h"
#include "engine/pb_hdl_support.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/format.h"
#include "main_form_fixture.h"
#include "ui/elided_label.h"
#include "ui/hint_window.h"
#include "ui/main_command_line.h"
#include "ui/position_indicator.h"
#include "ui/qt_map_surface.h"
#include "ui/select_drive.h"
#include "ui/ui_test_support.h"

namespace quarvel::test {
namespace {

// Collects the visible entries of a menu in order, each separator as "-", so a test can compare a
// whole menu with one list; hidden actions are skipped, so a command made invisible is absent from
// the expected lists.
QStringList Menu_Items(QMenu* menu) {
  QStringList items;
  for (QAction* a : menu->actions())
    if (a->isVisible()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return items;
}

// Matches the menu bar entry by its exact text, mnemonic ampersand included ("&File"); on no match
// it records a non-fatal failure and returns nullptr.
QMenu* Menu(QMainWindow& form, const QString& title) {
  for (QAction* a : form.menuBar()->actions())
    if (a->text() == title) return a->menu();
  ADD_FAILURE() << "no menu " << title.toStdString();
  return nullptr;
}

// Starts with no image, so the window offers the drive dialog at its first idle; the handler
// cancels it, and the 700 ms of idle rounds give a repeated offer time to show up and be counted.
TEST_F(MainFormTest, FirstIdleOffersTheDriveDialogOnceAndCancelLeavesTheMap) {
  int dialogs = 0;
  QString caption;
  // The handler counts every modal window, so a second offer of the dialog would make the count 2.
  When_Modal_Shown([&](QWidget* dialog) {
    ++dialogs;
    caption = dialog->windowTitle();
    Click(dialog, "&Cancel");
  });
  Start({});
  Settle(700);  // several idle rounds
  EXPECT_EQ(1, dialogs);
  EXPECT_EQ("Select drive", caption);
  // The flag is set once the offer was made, which is what keeps later idle rounds from offering
  // again.
  EXPECT_TRUE(Form->Get_OfferedDriveSelect());
  EXPECT_EQ(nullptr, Form->Get_Drive());
  // Without a drive the map box shows only the prompt and the footer labels fall back to "n/a" or
  // "(none)".
  EXPECT_EQ(QStringList{"Please select a drive..."}, Form->Map_Box()->Shown_Texts());
  EXPECT_EQ("(none)", Text("Label_CurrentDrive"));
  EXPECT_EQ("n/a", Text("Label_PixelProSector"));
  EXPECT_EQ("Entropy:", Text("Label_ViewName"));
  EXPECT_EQ("Quarvel (Version 0.12)", Form->windowTitle());
  for (const char* name : {"Label_Sector", "Label_Value", "Label_Volume", "Label_Region"})
    EXPECT_EQ("n/a", Text(name)) << name;
  // With no drive, reading, saving and zooming out are disabled, while loading data stays
  // available.
  EXPECT_FALSE(Act("Action_ReadDrive")->isEnabled());
  EXPECT_FALSE(Act("Action_Save")->isEnabled());
  EXPECT_FALSE(Act("Action_ZoomOut")->isEnabled());
  EXPECT_TRUE(Act("Action_Load")->isEnabled());
  // The idle rounds filled the memory display.
  EXPECT_TRUE(Label("Label_Memory")->text().startsWith("Memory in use: "));
}

TEST_F(MainFormTest, TheDriveCommandTakesTheDriveChosenInTheDialog) {
  const std::string first = Image("first.img", 100);
  const std::string second = Image("second.img", 300);
  Start({first});
  // The drive for the second image's path, which the dialog must offer next to the current one.
  TLowLevelDrive* other = Form->Get_DList()->Get_Drive(second);
  // Starts at -1 so that a dialog that never appears fails the row check below.
  int selected_row = -1;
  When_Modal_Shown([&](QWidget* dialog) {
    auto* form = static_cast<Tf_select_drive*>(dialog);
    // The current drive comes selected.
    const auto items = form->LB_Drives()->selectedItems();
    ASSERT_EQ(1, items.size());
    selected_row = form->LB_Drives()->row(items.first());
    // The row of the other drive is found by the drive each row holds, not by position, since the
    // test does not fix the list's order.
    for (int row = 0; row < form->LB_Drives()->count(); ++row)
      if (form->Item_Drive(row) == other) form->LB_Drives()->setCurrentRow(row);
    Click(dialog, "&Ok");
  });
  Act("Action_SelectDrive")->trigger();
  Settle();
  // Row 0, the current drive, came selected when the dialog opened.
  EXPECT_EQ(0, selected_row);
  EXPECT_EQ(other, Form->Get_Drive());
  EXPECT_EQ(other, Map().Get_Drive());
  // The whole 300-sector image is in view: sectors 0 to 299, 0 to 100 %.
  EXPECT_EQ("Sectors 0 to 299 (0-100%)", Text("Label_Clipping"));
  // The recent list is newest first: the drive just taken heads it, the one before follows.
  EXPECT_EQ((std::vector<std::string>{second, first}), Split_Recent_Images(Read_Recent_Images()));

  // Cancel keeps everything.
  When_Modal_Shown([](QWidget* dialog) { Click(dialog, "&Cancel"); });
  // Cancel is the only answer registered now, so the drive chosen before must survive it.
  Act("Action_SelectDrive")->trigger();
  Settle();
  EXPECT_EQ(other, Form->Get_Drive());
}

TEST_F(MainFormTest, MenusToolbarAndContextMenuOfferTheCommands) {
  Start({Image("a.img", 100)});
  EXPECT_EQ((QStringList{"Select &drive...", "Open RAID members...", "Drive -> Cache...", "-",
                         "Load data...", "Save data...", "-", "Export Series",
                         "Export XOR Analysis", "-", "E&xit"}),
            Menu_Items(Menu(*Form, "&File")));
  EXPECT_EQ(
      (QStringList{"Zoom in", "Zoom out", "-", "Entropy", "Entropy diff", "Data type", "Mean value",
                   "Dominant frequency", "-", "Go to...", "Show partitions", "Copy range"}),
      Menu_Items(Menu(*Form, "&View")));
  EXPECT_EQ((QStringList{"Call Fathomer", "FFT analysis", "-", "Options..."}),
            Menu_Items(Menu(*Form, "&Tools")));
  // The map's context menu repeats the analysis commands of Tools and adds Go to and Copy range,
  // but not Options.
  EXPECT_EQ((QStringList{"Call Fathomer", "FFT analysis", "-", "Go to...", "Copy range"}),
            Menu_Items(Form->Map_Context_Menu()));

  QStringList toolbar;
  auto* bar = Form->findChild<QToolBar*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  // The toolbar is read by icon text, the short names it shows ("Drive", "Exit"), not the menu
  // texts with their mnemonics.
  for (QAction* a : bar->actions())
    toolbar << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
  EXPECT_EQ((QStringList{"Exit", "Drive", "Miniature", "Save image", "-", "Zoom in", "Zoom out"}),
            toolbar);
  // Miniature is a toggle: its checked state tells whether the miniature is on, as later tests
  // check.
  EXPECT_TRUE(Act("Action_Snapshot")->isCheckable());

  // Pairs an action's object name with the status tip it must show.
  struct THint {
    const char* action;
    const char* hint;
  };
  for (const THint& h :
       {THint{"Action_Exit", "Exit this program"},
        THint{"Action_SelectDrive", "Select a drive to view"},
        THint{"Action_ReadDrive", "Read the entire drive into the cache"},
        THint{"Action_Load", "Load data into cache"}, THint{"Action_Save", "Save the cached data"},
        THint{"Action_Snapshot",
              "Scale down the picture to a miniature to "
              "make the whole drive visible."}})
    EXPECT_EQ(h.hint, Act(h.action)->statusTip().toStdString()) << h.action;

  // Once a drive is shown, saving the picture and both exports are enabled.
  for (const char* name : {"Action_SaveImage", "Action_ExportSeries", "Action_ExportXORAnalysis"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  // The command is hidden; triggering it directly must still leave the view as it was and open no
  // window.
  EXPECT_FALSE(Act("Action_FindCurrentFile")->isVisible());
  // Reached anyway, "Find current file..." changes nothing.
  const std::string before = Text("Label_Clipping");
  Act("Action_FindCurrentFile")->trigger();
  Settle();
  EXPECT_EQ(before, Text("Label_Clipping"));
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());

  // Exit hides the window; the object itself lives on in the fixture, so its visibility can still
  // be read.
  Act("Action_Exit")->trigger();
  EXPECT_FALSE(Form->isVisible());
}

// The parser takes "-" or "/" switches in any case, with the value after a colon, glued on, or in
// the next argument; anything else is an image.
TEST(MainCommandLine, SwitchesAndImages) {
  struct TCase {
    std::vector<std::string> args;
    std::optional<int> width, height;
    std::vector<std::string> images;
  };
  // Cases: colon and separate values; slash and mixed case; a glued value; a non-number or a
  // missing value giving 0; unknown switches dropped; paths that start with "/" or with a switch
  // name kept as images.
  const TCase cases[] = {
      {{"-width:800", "-height", "600"}, 800, 600, {}},
      {{"/WIDTH", "1024", "/Height:768"}, 1024, 768, {}},
      {{"-width640", "x.img"}, 640, std::nullopt, {"x.img"}},
      {{"-width:abc", "-height"}, 0, 0, {}},
      {{"/home/u/a.img", "-width:10", "b.img", "-unknown"},
       10,
       std::nullopt,
       {"/home/u/a.img", "b.img"}},
      {{"/height/disk.img"}, std::nullopt, std::nullopt, {"/height/disk.img"}},
  };
  for (const TCase& c : cases) {
    const TMainCommandLine line = Parse_Main_Command_Line(c.args);
    EXPECT_EQ(c.width, line.Width) << c.args[0];
    EXPECT_EQ(c.height, line.Height) << c.args[0];
    EXPECT_EQ(c.images, line.Images) << c.args[0];
    // None of these cases uses the multi-image switch, so it must stay unset.
    EXPECT_FALSE(line.MultiImgSize.has_value());
  }
  // The multi-image size is kept as the text given, not as a number.
  const TMainCommandLine split = Parse_Main_Command_Line({"-multiimgsize:1024", "a.img"});
  EXPECT_EQ(std::optional<std::string>("1024"), split.MultiImgSize);
  EXPECT_EQ(std::vector<std::string>{"a.img"}, split.Images);
}

// Switches and images are mixed on one line; both images go into the drive list, and the last one
// becomes the drive.
TEST_F(MainFormTest, CommandLineSizesTheWindowAndOpensTheLastImage) {
  const std::string first = Image("first.img", 50);
  const std::string second = Image("second.img", 200);
  Start({"-width:800", first, "-height", "600", second});
  EXPECT_EQ(QSize(800, 600), Form->size());
  // No dialog: the last image is the drive.
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  ASSERT_NE(nullptr, Form->Get_Drive());
  EXPECT_EQ(second, Form->Get_Drive()->Info_Drive_Letter_Without_Colon());
  EXPECT_EQ(Form->Get_Drive(), Map().Get_Drive());
  EXPECT_EQ(2, Form->Get_DList()->Count());
  // The current-drive label is the drive's tree text followed by its sector count in parentheses.
  EXPECT_EQ(Form->Get_Drive()->Info_For_Treeview() + " (" + Form->Get_Drive()->Info_Sectors() +
                " sectors)",
            Text("Label_CurrentDrive"));
  // The image taken heads the recent list.
  EXPECT_EQ(second, Split_Recent_Images(Read_Recent_Images()).at(0));
  // Unlike at start-up without a drive, reading and saving are enabled once a drive is shown.
  EXPECT_TRUE(Act("Action_ReadDrive")->isEnabled());
  EXPECT_TRUE(Act("Action_Save")->isEnabled());
}

// The document joins the whole first image with sectors 10 to 29 of the second; names differ in
// case and extension, so the image is found by its path as written.
TEST_F(MainFormTest, AVirtualImageOpensLikeAnyImage) {
  const std::string first = Image("Part_One.img", 50);
  const std::string second = Image("part_two.IMG", 30);
  const std::string vim = Folder / "Both.vim";
  const std::string doc = "<virtualimage><drive>" + first + "</drive><drive>" + second +
                          ":10-29</drive></virtualimage>";
  testing::Write_File(vim, std::vector<uint8_t>(doc.begin(), doc.end()));
  Start({vim});
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  ASSERT_NE(nullptr, Form->Get_Drive());
  EXPECT_EQ("Virtual image", Form->Get_Drive()->Info_Drive_Typ());
  EXPECT_EQ(vim, Form->Get_Drive()->Info_Drive_Letter_Without_Colon());
  // 50 sectors of the first image plus 20 of the second (10 to 29 inclusive) make 70.
  EXPECT_EQ(70, Form->Get_Drive()->Total_Sectors());
  EXPECT_EQ(Form->Get_Drive(), Map().Get_Drive());
}

// A missing image gives an error box, then the drive dialog; the second handler is registered
// inside the first, before OK is clicked, so it is in place when the dialog opens.
TEST_F(MainFormTest, AMissingImageOnTheCommandLineIsReportedAndTheDialogOffered) {
  QString error;
  When_Modal_Shown([&](QWidget* box) {
    error = box->findChild<QLabel*>("qt_msgbox_label")->text();
    Click(box, "OK");
    When_Modal_Shown([](QWidget* dialog) { Click(dialog, "&Cancel"); });
  });
  Start({Folder / "gone.img"});
  Settle(300);
  // The message must name the file that is missing.
  EXPECT_TRUE(error.contains("gone.img")) << error.toStdString();
  EXPECT_EQ(nullptr, Form->Get_Drive());
}

// A file shorter than one sector opens as a drive of no sectors: one error names it, and the
// window stays on what it showed, whether the file came from the command line or later.
TEST_F(MainFormTest, AFileShorterThanOneSectorIsReportedOnceAndNotShown) {
  // 100 bytes are less than one 512-byte sector, so the file opens as a drive without sectors.
  const std::string tiny = Folder / "tiny.img";
  testing::Write_File(tiny, testing::Pattern(100, 4));
  const std::string expected = "This drive does not contain any sectors.\r'" + tiny +
                               "' holds 100 bytes, less than one sector of 512 bytes.";
  {
    // The scope ends this recorder before the second half, so each half counts only its own
    // messages.
    testing::TScriptedInteraction ui;
    ui.Answer(mrCancel);
    Start({tiny});
    Settle(300);
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_EQ("Drive not accessible (XR#1166)", ui.Messages[0].Title);
    EXPECT_EQ(expected, ui.Messages[0].Msg);
    // The one message is the whole report: no error dialog follows it.
    EXPECT_TRUE(ui.ErrorDialogs.empty());
    EXPECT_EQ(nullptr, Form->Get_Drive());
    EXPECT_EQ(nullptr, Map().Get_Drive());
  }

  // Second half: a good drive is shown first, so refusing the tiny one can be seen to keep it.
  TLowLevelDrive* shown = Form->Get_DList()->Get_Drive(Image("a.img", 100));
  Form->Take_Drive(shown, true);
  Settle();
  ASSERT_EQ(shown, Form->Get_Drive());
  const std::string label = Text("Label_CurrentDrive");
  testing::TScriptedInteraction ui;
  ui.Answer(mrCancel);
  Form->Take_Drive(Form->Get_DList()->Get_Drive(tiny), true);
  Settle();
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ(expected, ui.Messages[0].Msg);
  // The refused drive changes neither the map nor the label, and it does not take the head of the
  // recent list.
  EXPECT_EQ(shown, Form->Get_Drive());
  EXPECT_EQ(shown, Map().Get_Drive());
  EXPECT_EQ(label, Text("Label_CurrentDrive"));
  EXPECT_EQ(shown->Info_Drive_Letter_Without_Colon(),
            Split_Recent_Images(Read_Recent_Images()).at(0));
}

// A name that is there but cannot be an image: opening it says why, and the window adds no
// second error of its own.
TEST_F(MainFormTest, ABadPathOnTheCommandLineIsReportedOnce) {
  // Names that exist but are no image: a directory, a named pipe, a device with no end, and an
  // unreadable file.
  const std::string folder = Folder / "folder.img";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string fifo = Folder / "pipe.img";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::vector<std::string> paths = {folder, fifo, "/dev/zero"};
  // Root reads any file.
  if (geteuid() != 0) {
    const std::string locked = Image("locked.img", 10);
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    paths.push_back(locked);
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Each path starts a fresh window, so titles and errors of one path do not mix with the next.
    Form.reset();
    // Every window that opens, in order, up to the drive dialog offered instead of the image.
    QStringList shown;
    QString error;
    // The handler is a std::function so it can register itself again: it records each title, stops
    // at the drive dialog, and otherwise gathers the texts of the labels error boxes use before
    // closing the box.
    std::function<void(QWidget*)> answer = [&](QWidget* box) {
      shown << box->windowTitle();
      if (box->windowTitle() == "Select drive") {
        Click(box, "&Cancel");
        return;
      }
      for (const char* name : {"error_title", "error_text", "qt_msgbox_label"})
        if (auto* label = box->findChild<QLabel*>(name)) error += label->text() + " ";
      // Registered before the click, since closing this box may open the next window at once.
      When_Modal_Shown(answer);
      Click(box, Shown_Captions(box).contains("&Cancel") ? "&Cancel" : "OK");
    };
    When_Modal_Shown(answer);
    Start({path});
    Settle(300);
    // Exactly one error, then the drive dialog; a second error from the window itself would make
    // three.
    ASSERT_EQ(2, shown.size()) << shown.join(" | ").toStdString() << ": " << error.toStdString();
    EXPECT_EQ("Select drive", shown[1]);
    EXPECT_TRUE(error.contains(QString::fromStdString(path))) << error.toStdString();
    // The path exists, so the report must give another reason than a missing file.
    EXPECT_FALSE(error.contains("no such file")) << error.toStdString();
    EXPECT_EQ(nullptr, Form->Get_Drive());
  }
}

// Each view is switched to and a sector hovered; the value label must match the cell stored for
// that view, or the fixed text of a class.
TEST_F(MainFormTest, HoverShowsSectorAndValueOfEveryView) {
  Start({Image("a.img", 300)});
  TColors* colors = Map().Get_Colors();
  ASSERT_NE(nullptr, colors);
  struct TCase {
    const char* action;
    const char* view_label;
    int64_t sector;
    // The number is derived from the cell as (cell - 1) / 254: cell 1 reads 0.00 and cell 255
    // reads 1.00.
    std::string value;  // empty: the number of the cell
  };
  // The entropy text " 0.00" keeps the leading space of the five-character width of "%5.2n".
  const TCase cases[] = {
      {"Action_View_Datatype", "Data type:", kDirSector, "dir start"},
      {"Action_View_Datatype", "Data type:", 25, "none"},
      {"Action_View_Entropy", "Entropy:", 21, " 0.00"},
      {"Action_View_MeanValue", "Mean:", 33, ""},
      {"Action_View_EntropyDiff", "Entropy diff:", 5, ""},
      {"Action_View_StdDev", "Dom freq:", 7, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.action);
    Act(c.action)->trigger();
    Settle();
    EXPECT_TRUE(Act(c.action)->isChecked());
    EXPECT_EQ(c.view_label, Text("Label_ViewName"));
    // Hovering records the sector as the last one, which the labels are filled from.
    Hover(c.sector);
    EXPECT_EQ(c.sector, Form->Get_LastSector());
    EXPECT_EQ(std::to_string(c.sector), Text("Label_Sector"));
    const uint8_t cell = colors->Get_Item(c.sector, Map().Get_View());
    const std::string want = c.value.empty() ? Format("%5.2n", {(cell - 1) / 254.0}) : c.value;
    EXPECT_EQ(want, Text("Label_Value"));
  }
  // Past the last sector only the volume and region labels could change.
  const std::string sector = Text("Label_Sector");
  const std::string value = Text("Label_Value");
  // A point past all 300 sectors: no sector is under the mouse, so the last sector is -1 and the
  // sector and value labels keep their text.
  Hover(300 + Map().Scaled_Width());
  EXPECT_EQ(-1, Form->Get_LastSector());
  EXPECT_EQ(sector, Text("Label_Sector"));
  EXPECT_EQ(value, Text("Label_Value"));
}

// After the mouse leaves, a view switch must recompute the value of the sector still named in the
// footer, not keep the old view's value.
TEST_F(MainFormTest, AViewSwitchShowsTheSectorsValueInTheNewView) {
  Start({Image("a.img", 300)});
  TColors* colors = Map().Get_Colors();
  ASSERT_NE(nullptr, colors);
  Hover(33);
  ASSERT_EQ("33", Text("Label_Sector"));
  // The mouse has left the map: the footer still describes sector 33.
  Hover(300 + Map().Scaled_Width());
  ASSERT_EQ(-1, Form->Get_LastSector());
  struct TCase {
    const char* action;
    const char* view_label;
    const char* value;  // nullptr: the number of the cell
  };
  // Each view's value differs from the one before it.
  const TCase cases[] = {
      {"Action_View_MeanValue", "Mean:", nullptr},
      {"Action_View_Datatype", "Data type:", "none"},
      {"Action_View_StdDev", "Dom freq:", nullptr},
      {"Action_View_EntropyDiff", "Entropy diff:", nullptr},
      {"Action_View_Entropy", "Entropy:", nullptr},
  };
  // Each case must differ from the one before, so a label left unchanged by a switch fails.
  std::string before = Text("Label_Value");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.action);
    Act(c.action)->trigger();
    Settle();
    EXPECT_EQ(c.view_label, Text("Label_ViewName"));
    EXPECT_EQ("33", Text("Label_Sector"));
    const uint8_t cell = colors->Get_Item(33, Map().Get_View());
    const std::string want = c.value ? c.value : Format("%5.2n", {(cell - 1) / 254.0});
    EXPECT_EQ(want, Text("Label_Value"));
    EXPECT_NE(before, want) << "the case does not tell the views apart";
    before = want;
  }
}

// A drive without sectors is refused with one message, and the labels go on describing the
// drive still shown, never a mix of the two.
TEST_F(MainFormTest, AnEmptyDriveLeavesTheLabelsOfTheDriveShown) {
  // A memory drive of 100 bytes holds no whole sector, so taking it is refused.
  Start({Image("a.img", 300)});
  Hover(33);
  ASSERT_EQ("33", Text("Label_Sector"));
  ASSERT_EQ("Sectors 0 to 299 (0-100%)", Text("Label_Clipping"));
  auto memory = std::make_unique<TMemoryDrive>(std::vector<uint8_t>(100), "empty", 2);
  TLowLevelDrive* empty = memory.get();
  Form->Get_DList()->Add(std::move(memory));
  testing::TScriptedInteraction ui;
  ui.Answer(mrCancel);
  Form->Take_Drive(empty, true);
  Settle();
  // One message only, and the footer still describes the 300-sector drive and sector 33.
  EXPECT_EQ(1u, ui.Messages.size());
  EXPECT_NE(empty, Form->Get_Drive());
  EXPECT_EQ("Sectors 0 to 299 (0-100%)", Text("Label_Clipping"));
  EXPECT_EQ("33", Text("Label_Sector"));
}

// The last sector has no next one to differ from: its cell 0 holds no value, and the footer
// says so instead of showing -0.00.
TEST_F(MainFormTest, TheLastSectorsEntropyDifferenceReadsAsNoValue) {
  // By the cell formula, cell 0 would read (0 - 1) / 254, about -0.0039, shown as -0.00; the
  // footer must show "n/a" instead.
  Start({Image("a.img", 300)});
  Act("Action_View_EntropyDiff")->trigger();
  Settle();
  ASSERT_EQ(0, Map().Get_Colors()->Get_Item(299, vwEntropyDiff));
  Hover(299);
  EXPECT_EQ("299", Text("Label_Sector"));
  EXPECT_EQ("n/a", Text("Label_Value"));
  // The one before has a next sector, and a value.
  Hover(298);
  EXPECT_NE("n/a", Text("Label_Value"));
}

TEST_F(MainFormTest, UnreadableSectorIsNoneAndWhite) {
  Start({Image("a.img", 64)});
  // A 400-sector memory drive whose sector 192 fails to read with an error code.
  auto memory = std::make_unique<TMemoryDrive>(Test_Image(400), "mem", 0);
  // The read-ahead of 64 sectors that starts at the failing sector takes the blame: its
  // first sector is the unreadable one, the others read as zeros.
  memory->Fail_Reads({192}, 0x17);
  TLowLevelDrive* drive = memory.get();
  Form->Get_DList()->Add(std::move(memory));
  Form->Take_Drive(drive, true);
  Settle();
  ASSERT_EQ(drive, Form->Get_Drive());
  Act("Action_View_Datatype")->trigger();
  Settle();
  // In the data-type view the unreadable sector reads as no class.
  Hover(192);
  EXPECT_EQ("192", Text("Label_Sector"));
  EXPECT_EQ("none", Text("Label_Value"));

  // The map shows every cell in its colour, the unreadable one white, the rest of the last row
  // in the box's colour.
  const QImage shot = Form->Map_Box()->grab().toImage();
  TColors* colors = Map().Get_Colors();
  for (int64_t s : {int64_t{0}, kDirSector, int64_t{25}, int64_t{33}, int64_t{191}, int64_t{192},
                    int64_t{193}, int64_t{399}}) {
    const QPoint at = Pixel_Of(s);
    // The unreadable sector must be white; every other cell takes the colour of the class stored
    // for it.
    const TColor want =
        s == 192 ? kColorWhite : TPbHdl::Cell_Color(colors->Get_Item(s, vwDataType));
    EXPECT_EQ(To_QColor(want), shot.pixelColor(at)) << s;
  }
  // Sector 400 is past the last one, in the unused rest of the last row, painted in the box's
  // colour; only the RGB part is compared.
  EXPECT_EQ(Form->Map_Box()->Box_Color().rgb(), shot.pixelColor(Pixel_Of(400)).rgb());
}

// 20000 sectors zoomed in twice exceed the box, so the map scrolls; scrolled to the middle, a view
// switch must keep the top-left sector and the clipping text.
TEST_F(MainFormTest, ViewsKeepTheScrollPositionAndRedrawTheLegend) {
  Start({Image("a.img", 20000)});
  Act("Action_ZoomIn")->trigger();
  Act("Action_ZoomIn")->trigger();
  Settle();
  auto* legend = Form->findChild<QWidget*>("PaintBox_Legend");
  ASSERT_NE(nullptr, legend);
  auto* bar = Form->findChild<QScrollBar*>("ScrollBar1");
  ASSERT_TRUE(bar->isEnabled()) << "the map must not fit the box";
  bar->setValue(bar->maximum() / 2);
  Settle();
  const int64_t top = Map().TopLeft_Point();
  ASSERT_GT(top, 0);
  // A swatch of the data-type legend: the colour of directory starts.
  const QColor dir_swatch = To_QColor(TPbHdl::Value_To_Color(Data_Type_Values[3]));
  // Scans one row, at half the legend's height, of a fresh grab for the exact colour.
  const auto legend_has = [&](const QColor& c) {
    const QImage shot = legend->grab().toImage();
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, shot.height() / 2) == c) return true;
    return false;
  };
  const auto clipping = Text("Label_Clipping");
  Act("Action_View_Datatype")->trigger();
  Settle();
  EXPECT_EQ(top, Map().TopLeft_Point());
  EXPECT_EQ(clipping, Text("Label_Clipping"));
  // Swatches of the classes, not the ramp of the statistic views that ends in 1.0's colour.
  const QColor ramp_end = To_QColor(TPbHdl::Value_To_Color(1.0));
  EXPECT_TRUE(legend_has(dir_swatch));
  EXPECT_FALSE(legend_has(ramp_end));
  // The statistic views bring the ramp back into the legend, still at the same scroll position.
  Act("Action_View_StdDev")->trigger();
  Settle();
  EXPECT_EQ("Dom freq:", Text("Label_ViewName"));
  EXPECT_EQ(top, Map().TopLeft_Point());
  EXPECT_TRUE(legend_has(ramp_end));
}

// Scale s shows s×s pixels per sector: scale 2 reads "4/1", scale 3 "9/1"; zoom out is off only at
// scale 1.
TEST_F(MainFormTest, ZoomOutIsDisabledAtScaleOne) {
  Start({Image("a.img", 100)});
  QAction* in = Act("Action_ZoomIn");
  QAction* out = Act("Action_ZoomOut");
  struct TStep {
    QAction* action;
    int scale;
    const char* pix_sec;
    bool out_enabled;
  };
  const TStep steps[] = {
      {in, 2, "4/1", true}, {in, 3, "9/1", true}, {out, 2, "4/1", true}, {out, 1, "1/1", false}};
  EXPECT_FALSE(out->isEnabled());
  EXPECT_EQ("1/1", Text("Label_PixelProSector"));
  for (const TStep& s : steps) {
    s.action->trigger();
    Settle();
    EXPECT_EQ(s.scale, Map().Get_Scale());
    EXPECT_EQ(s.pix_sec, Text("Label_PixelProSector"));
    EXPECT_EQ(s.out_enabled, out->isEnabled());
  }
}

// Zoomed in thrice on 10000 sectors, the miniature uses a step above 1, shown in its label
// together with the position indicator.
TEST_F(MainFormTest, MiniatureShowsItsStepAndAnotherDriveEndsIt) {
  const std::string small = Image("small.img", 100);
  Start({Image("big.img", 10000)});
  for (int i = 0; i < 3; ++i) Act("Action_ZoomIn")->trigger();
  QAction* mini = Act("Action_Snapshot");
  mini->trigger();
  Settle();
  EXPECT_TRUE(mini->isChecked());
  EXPECT_TRUE(Map().Is_Snapshot());
  ASSERT_GT(Map().Get_MiMu(), 1);
  EXPECT_EQ("Miniature Δ: " + std::to_string(Map().Get_MiMu()), Text("Label_SnapShotDelta"));
  auto* indicator = Form->findChild<TPositionIndicator*>("Shape_Wrap");
  EXPECT_TRUE(indicator->Is_Shown());

  TLowLevelDrive* other = Form->Get_DList()->Get_Drive(small);
  // Counts raster paints, so switching drives can be shown to paint once, only the new drive.
  const int shows = Form->Map_Box()->Raster_Shows();
  Form->Take_Drive(other, true);
  Settle();
  EXPECT_EQ(other, Form->Get_Drive());
  EXPECT_EQ(shows + 1, Form->Map_Box()->Raster_Shows()) << "only the new drive is painted";
  // Taking another drive ends the miniature: unchecked, step back to 1, label cleared, whole small
  // drive in view.
  EXPECT_FALSE(mini->isChecked());
  EXPECT_FALSE(Map().Is_Snapshot());
  EXPECT_EQ(1, Map().Get_MiMu());
  EXPECT_EQ("", Text("Label_SnapShotDelta"));
  EXPECT_EQ("Sectors 0 to 99 (0-100%)", Text("Label_Clipping"));
}

// A zero drive larger than 2 TB triggers a question; Cancel must leave everything as it was,
// miniature included.
TEST_F(MainFormTest, DecliningTheTwoTerabyteQuestionKeepsThePreviousDrive) {
  Start({Image("a.img", 100)});
  Act("Action_Snapshot")->trigger();
  Settle();
  TLowLevelDrive* previous = Form->Get_Drive();
  const std::string label = Text("Label_CurrentDrive");
  auto huge = std::make_unique<testing::TZeroDrive>(int64_t{1} << 33);
  TLowLevelDrive* big = huge.get();
  Form->Get_DList()->Add(std::move(huge));

  QString question;
  When_Modal_Shown([&](QWidget* box) {
    question = box->findChild<QLabel*>("qt_msgbox_label")->text();
    Click(box, "Cancel");
  });
  Form->Take_Drive(big, true);
  Settle();
  EXPECT_EQ("Drive is larger than 2 TB. Only the first 2 TB will be seen.", question);
  EXPECT_EQ(previous, Form->Get_Drive());
  EXPECT_EQ(previous, Map().Get_Drive());
  EXPECT_EQ(label, Text("Label_CurrentDrive"));
  // As it was: the miniature of the previous drive.
  EXPECT_TRUE(Act("Action_Snapshot")->isChecked());
  EXPECT_TRUE(Map().Is_Snapshot());
  EXPECT_EQ(previous->Info_Drive_Letter_Without_Colon(),
            Split_Recent_Images(Read_Recent_Images()).at(0));

  // OK takes the big drive, but only up to the point limit, and the miniature of the previous
  // drive ends.
  When_Modal_Shown([](QWidget* box) { Click(box, "OK"); });
  Form->Take_Drive(big, true);
  Settle();
  EXPECT_EQ(big, Form->Get_Drive());
  EXPECT_EQ(big, Map().Get_Drive());
  EXPECT_EQ(TPbHdl::kMaxPoints, Map().Get_PointsCount());
  EXPECT_FALSE(Act("Action_Snapshot")->isChecked());
}

// At 984×691 the volume label fits the typical text uncut, while the map keeps more than about
// half the window.
TEST_F(MainFormTest, TheRightPartFitsAUsualVolumeTextAndALongerOneShowsWholeInItsTooltip) {
  Start({"-width:984", "-height:691", Image("a.img", 100)});
  auto* volume = Form->findChild<TElidedLabel*>("Label_Volume");
  ASSERT_NE(nullptr, volume);
  const QString usual = QString::fromLatin1(Tmainform::kTypicalVolumeText);
  volume->setText(usual);
  EXPECT_GE(volume->contentsRect().width(), volume->fontMetrics().horizontalAdvance(usual));
  EXPECT_EQ("", volume->Cut_Text_Tip()) << "a usual text is not cut";
  // The map keeps the larger part.
  EXPECT_GT(Form->Map_Box()->width(), Form->width() / 2 - 40);

  // A text longer than the part: cut in the label, whole in its tooltip.
  const QString longer = "sda1: 1,907,729 MB (3,907,029,168 sectors), NTFS, 8 sec/cluster, " +
                         QStringLiteral("start at 2,048");
  volume->setText(longer);
  ASSERT_EQ(longer, volume->Cut_Text_Tip());
  // A tooltip event sent straight to the label shows its tooltip without waiting for the hover
  // delay.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), volume->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(volume, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(longer, QToolTip::text());
  // Hidden so the tooltip does not stay up into later checks.
  QToolTip::hideText();
  // The region label cuts and tells the same way.
  auto* region = Form->findChild<TElidedLabel*>("Label_Region");
  ASSERT_NE(nullptr, region);
  region->setText(longer);
  EXPECT_EQ(longer, region->Cut_Text_Tip());
  region->setText("Boot sector");
  EXPECT_EQ("", region->Cut_Text_Tip());
}

// Pressing at sector 3 shows the hint at distance 0; moving to sector 120 shows 117, that is 120 -
// 3, with the hint 10 pixels right of and 20 above the cursor.
TEST_F(MainFormTest, DraggingShowsTheDistanceInTheHint) {
  Start({Image("a.img", 300)});
  Tf_hint* hint = Form->Hint();
  EXPECT_FALSE(hint->isVisible());
  Mouse(QEvent::MouseButtonPress, Pixel_Of(3), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ("0", hint->Text());
  EXPECT_EQ(3, Form->Get_DistantSector());
  Mouse(QEvent::MouseMove, Pixel_Of(120), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ("117", hint->Text());
  EXPECT_EQ(Form->Map_Box()->mapToGlobal(Pixel_Of(120)) + QPoint(10, -20), hint->pos());
  EXPECT_EQ(QColor(255, 255, 128), hint->palette().color(QPalette::Window));
  Mouse(QEvent::MouseButtonRelease, Pixel_Of(120), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(hint->isVisible());

  // The context menu notes where the mouse was when it opened.
  QCursor::setPos(Form->Map_Box()->mapToGlobal(QPoint(7, 9)));
  Form->PopupMenu1Popup(QPoint(7, 9));
  EXPECT_EQ(QCursor::pos(), Form->Get_MousePos());
  EXPECT_TRUE(Form->Map_Context_Menu()->isVisible());
  // Closed so the open context menu does not stay up past this test.
  Form->Map_Context_Menu()->close();
}

}  // namespace
}  // namespace quarvel::test
