/*
 * Drives TQtUserInteraction's real Qt dialogs in tests. Each test first registers a callback with
 * When_Modal_Shown, then calls the method that opens a modal dialog. The callback inspects the
 * dialog and ends it with a click, Escape or Return, and the method's return value is compared
 * with the expected modal result. Message boxes and the error dialog are checked for button order,
 * captions, icons and texts, and file dialogs for filter conversion, the default suffix and
 * multi-select. The wait window is checked for its size, its corner placement and its width rules
 * against a shown main window.
 */
#include "ui/qt_user_interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "foundation/error_handler.h"
#include "foundation/messages.h"
#include "ui/html_info_window.h"
#include "ui/wait_window.h"
#include "ui_test_support.h"

namespace quarvel {
namespace {

using test::Click;
using test::Shown_Captions;
using test::When_Modal_Shown;

// Answers the next modal dialog: clicks the button captioned Press, or Escape when Press is
// empty, and keeps the captions the dialog showed in Shown.
void Answer_Next_Modal(const QString& Press, QStringList& Shown) {
  // Press is copied into the callback and Shown is captured by reference. The callback runs only
  // when the next modal dialog appears, and the caller reads Shown after its dialog call has
  // returned.
  When_Modal_Shown([&Shown, Press](QWidget* dialog) {
    Shown = Shown_Captions(dialog);
    if (Press.isEmpty())
      QTest::keyClick(dialog, Qt::Key_Escape);
    else
      Click(dialog, Press);
  });
}

// One row of the parameterised message-box test. buttons is the bit set passed to the request and
// all_caption the text given for the All button. captions lists the buttons expected in the order
// shown, press is the caption to click, and result is the modal result expected back.
struct MessageCase {
  const char* name;
  TMsgDlgButtons buttons;
  std::string all_caption;
  QStringList captions;
  QString press;  // empty: Escape
  int result;
};

// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageBoxTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBoxTest, ShowsButtonsInBitOrderAndReturnsTheResultOfThePressedOne) {
  const MessageCase& c = GetParam();
  TQtUserInteraction ui;
  TMessageRequest request;
  request.Msg = "Continue?";
  request.Kind = TMsgDlgType::mtWarning;
  request.Buttons = c.buttons;
  request.AllCaption = c.all_caption;
  QStringList shown;
  // The answer must be registered before Message_Box runs, because that call blocks until the
  // modal box is closed by the callback.
  Answer_Next_Modal(c.press, shown);
  EXPECT_EQ(ui.Message_Box(request), c.result);
  EXPECT_EQ(shown, c.captions);
}

// The last argument names each instance after its case, so a failure reads as
// Sets/MessageBoxTest.…/CancelIgnoreAll_All. Every Escape case expects mrCancel.
INSTANTIATE_TEST_SUITE_P(
    Sets, MessageBoxTest,
    ::testing::Values(MessageCase{"YesNo_Yes", 0x03, "", {"&Yes", "&No"}, "&Yes", mrYes},
                      MessageCase{"YesNo_No", 0x03, "", {"&Yes", "&No"}, "&No", mrNo},
                      MessageCase{"OkCancel_Escape", 0x0C, "", {"OK", "Cancel"}, "", mrCancel},
                      MessageCase{"CancelIgnoreAll_All",
                                  0xC8,
                                  "Ignore &All",
                                  {"Cancel", "&Ignore", "Ignore &All"},
                                  "Ignore &All",
                                  mrAll},
                      MessageCase{"CancelIgnoreAll_Ignore",
                                  0xC8,
                                  "Ignore &All",
                                  {"Cancel", "&Ignore", "Ignore &All"},
                                  "&Ignore",
                                  mrIgnore},
                      MessageCase{"CancelIgnoreAll_Escape",
                                  0xC8,
                                  "Ignore &All",
                                  {"Cancel", "&Ignore", "Ignore &All"},
                                  "",
                                  mrCancel},
                      MessageCase{"CancelRetryIgnore_Retry",
                                  0x68,
                                  "",
                                  {"Cancel", "&Retry", "&Ignore"},
                                  "&Retry",
                                  mrRetry}),
    [](const auto& info) { return std::string(info.param.name); });

// For each kind, Title becomes the box's main text and Msg its informative text. The window title
// comes from Caption when one is given and otherwise from the kind. mtCustom falls back to
// kProgramTitle and shows no icon.
TEST(MessageBox, CaptionIconTitleLineAndDefaultButton) {
  struct Case {
    TMsgDlgType kind;
    std::string caption;
    QString window_title;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {TMsgDlgType::mtWarning, "", "Warning", QMessageBox::Warning},
      {TMsgDlgType::mtError, "", "Error", QMessageBox::Critical},
      {TMsgDlgType::mtInformation, "", "Information", QMessageBox::Information},
      {TMsgDlgType::mtConfirmation, "", "Confirm", QMessageBox::Question},
      {TMsgDlgType::mtCustom, "", kProgramTitle, QMessageBox::NoIcon},
      {TMsgDlgType::mtError, "Own caption", "Own caption", QMessageBox::Critical},
  };
  TQtUserInteraction ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_title.toStdString());
    TMessageRequest request;
    request.Kind = c.kind;
    request.Caption = c.caption;
    request.Title = "Suspicious drive size";
    request.Msg = "The drive reports exactly 8 GB.";
    request.Buttons = mbOK | mbCancel;
    request.DefaultButton = mbOK;
    QString title, text, informative, default_caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The callback fills locals of this loop pass. ASSERT_NE leaves only the lambda, so a dialog
    // of the wrong type leaves the values empty and the checks below fail.
    When_Modal_Shown([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      informative = box->informativeText();
      icon = box->icon();
      // defaultButton() is checked before use because it may return null. In that case
      // default_caption stays empty and the OK check reports the failure.
      if (box->defaultButton()) default_caption = box->defaultButton()->text();
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(ui.Message_Box(request), mrOk) << "Return presses the default button";
    EXPECT_EQ(title, c.window_title);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(text, "Suspicious drive size");
    EXPECT_EQ(informative, "The drive reports exactly 8 GB.");
    EXPECT_EQ(default_caption, "OK");
  }
}

// Fixture holding a filled error request that each test adjusts. Every test sets Buttons itself
// before opening the dialog.
class ErrorDialogTest : public ::testing::Test {
 protected:
  ErrorDialogTest() {
    request.Caption = "Range error";
    request.Title = "Reading the map failed (XR#241)";
    request.Text = "Index 9 out of range<br>detail line";
    request.StackLines = {"frame 0", "frame 1", "frame 2"};
    // StackText is derived from StackLines and has to be rebuilt whenever the lines change, as the
    // More-link test does.
    request.StackText = Error_Stack_Text(request.StackLines);
  }
  // The widget of the dialog named name.
  template <typename W>
  static W* Part(QWidget* dialog, const char* name) {
    auto* part = dialog->findChild<W*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_NE(part, nullptr) << name;
    return part;
  }

  TQtUserInteraction ui;
  TErrorDialogRequest request;
};

TEST_F(ErrorDialogTest, ButtonsOfEachSetGiveTheirResults) {
  struct Case {
    TMsgDlgButtons buttons;
    QString press;  // empty: Escape
    int result;
  };
  // The error dialog orders its buttons differently from the message box. For 0xC8 the message box
  // shows Cancel first, while here &Cancel comes last.
  const QStringList set68 = {"&Ignore", "&Cancel"};
  const QStringList setC8 = {"&Ignore", "Ignore &All", "&Cancel"};
  const Case cases[] = {
      {0x68, "&Ignore", mrIgnore}, {0x68, "&Cancel", mrCancel},  {0x68, "", mrCancel},
      {0xC8, "&Ignore", mrIgnore}, {0xC8, "Ignore &All", mrAll}, {0xC8, "&Cancel", mrCancel},
      {0xC8, "", mrCancel},
  };
  for (const Case& c : cases) {
    // Both traces are pushed so that a failure names the button set and the caption pressed.
    SCOPED_TRACE(c.buttons);
    SCOPED_TRACE(c.press.toStdString());
    request.Buttons = c.buttons;
    QStringList shown;
    Answer_Next_Modal(c.press, shown);
    EXPECT_EQ(ui.Error_Dialog(request), c.result);
    EXPECT_EQ(shown, c.buttons == 0x68 ? set68 : setC8);
  }
}

TEST_F(ErrorDialogTest, ShowsTextsAndAStackSectionThatStartsCollapsed) {
  request.Buttons = 0xC8;
  QString caption, title, text, stack;
  bool hidden_at_first = false, shown_after_expanding = false;
  When_Modal_Shown([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    title = Part<QLabel>(dialog, "error_title")->text();
    text = Part<QLabel>(dialog, "error_text")->text();
    auto* stack_label = Part<QLabel>(dialog, "stack_text");
    stack = stack_label->text();
    // isHidden reads the label's own hidden flag while collapsed. After the expander click,
    // isVisible confirms that it is actually shown inside the open dialog.
    hidden_at_first = stack_label->isHidden();
    auto* expander = Part<QToolButton>(dialog, "stack_expander");
    EXPECT_EQ(expander->text(), "Program stack");
    expander->click();
    shown_after_expanding = stack_label->isVisible();
    Click(dialog, "&Cancel");
  });
  EXPECT_EQ(ui.Error_Dialog(request), mrCancel);
  EXPECT_EQ(caption, "Range error");
  EXPECT_EQ(title, "Reading the map failed (XR#241)");
  EXPECT_EQ(text, "Index 9 out of range<br>detail line");
  // The stack text ends every frame with <br>, including the last. Three frames give frame
  // 0<br>frame 1<br>frame 2<br>.
  EXPECT_EQ(stack, "frame 0<br>frame 1<br>frame 2<br>");
  EXPECT_TRUE(hidden_at_first);
  EXPECT_TRUE(shown_after_expanding);
}

TEST_F(ErrorDialogTest, CopyAndAddLinksPutTheReportOnTheClipboard) {
  request.Buttons = 0x68;
  const QString report = QString::fromStdString(
      Error_Report_Text(request.Caption, request.Title, request.Text, request.StackLines));
  QClipboard* clipboard = QApplication::clipboard();
  // Clipboard text is preset so the difference between Add, which keeps it, and Copy, which
  // replaces it, can be seen.
  clipboard->setText("earlier");
  QString after_add, after_copy;
  When_Modal_Shown([&](QWidget* dialog) {
    auto* footer = Part<QLabel>(dialog, "footer_links");
    EXPECT_EQ(footer->text(), "<a href=\"copy\">Copy</a>/<a href=\"add\">Add</a> to Clipboard");
    // The link is sent as ADD in capitals and must still act as add. The result is the earlier
    // text, then CRLF, then the report.
    emit footer->linkActivated("ADD");
    after_add = clipboard->text();
    emit footer->linkActivated("copy");
    after_copy = clipboard->text();
    Click(dialog, "&Ignore");
  });
  EXPECT_EQ(ui.Error_Dialog(request), mrIgnore);
  EXPECT_EQ(after_add, "earlier\r\n" + report);
  EXPECT_EQ(after_copy, report);
}

TEST_F(ErrorDialogTest, MoreLinkShowsAllStackLinesInTheInfoWindow) {
  request.Buttons = 0x68;
  // Frames 3 to 11 are appended, making twelve lines, and the stack text is rebuilt from them.
  for (int i = 3; i < 12; ++i) request.StackLines.push_back("frame " + std::to_string(i));
  request.StackText = Error_Stack_Text(request.StackLines);
  QString info_caption, info_text;
  When_Modal_Shown([&](QWidget* dialog) {
    // The nested registration answers the info window that the more link opens while the error
    // dialog is still modal. It is set up before the link is emitted, because the info window must
    // be closed by it before control returns to the outer callback.
    When_Modal_Shown([&](QWidget* info) {
      auto* window = qobject_cast<THtmlInfoWindow*>(info);
      ASSERT_NE(window, nullptr);
      info_caption = window->windowTitle();
      info_text = window->Html_Text();
      Click(info, "Ok");
    });
    emit Part<QLabel>(dialog, "stack_text")->linkActivated("more");
    Click(dialog, "&Cancel");
  });
  EXPECT_EQ(ui.Error_Dialog(request), mrCancel);
  EXPECT_EQ(info_caption, "Stack");
  // Only the two ends are checked; together they show the window holds frame 0 through frame 11.
  EXPECT_TRUE(info_text.startsWith("frame 0<br>frame 1<br>"));
  EXPECT_TRUE(info_text.endsWith("frame 11<br>"));
}

TEST(FileDialog, FilterIsConvertedToQtForm) {
  // Pipe-separated description and pattern pairs become Qt's "desc (patterns)" entries joined by
  // ;;. Semicolons, commas and trailing separators between patterns become single spaces, and *.*
  // becomes *.
  const std::pair<std::string, QString> cases[] = {
      {"Images|*.img;*.dd|All files|*.*", "Images (*.img *.dd);;All files (*)"},
      {"Data|*.qvd", "Data (*.qvd)"},
      {"", ""},
      // A description that names its patterns shows them once, as Qt lists them.
      {"Quarvel Data (*.QVD)|*.QVD|All files (*.*)|*.*", "Quarvel Data (*.QVD);;All files (*)"},
      {"Images (*.img, *.dd)|*.img; *.dd;", "Images (*.img *.dd)"},
      // Parentheses that hold no pattern stay.
      {"Disk dumps (raw)|*.bin", "Disk dumps (raw) (*.bin)"},
  };
  for (const auto& [filter, want] : cases) EXPECT_EQ(Qt_File_Filter(filter), want) << filter;
}

TEST(FileDialog, SaveDialogAddsTheDefaultSuffixAndCancelGivesFalse) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TQtUserInteraction ui;
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Save data";
  request.Folder = folder.path().toStdString();
  request.FileName = "scan";
  request.DefaultExt = "qvd";
  request.Filter = "Quarvel data|*.qvd|All files|*.*";
  QString title;
  QStringList filters;
  When_Modal_Shown([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    title = files->windowTitle();
    filters = files->nameFilters();
    static_cast<QDialog*>(files)->accept();
  });
  std::string chosen;
  ASSERT_TRUE(ui.File_Dialog(request, chosen));
  // The typed name scan has no suffix, so DefaultExt is appended in Folder: scan becomes
  // <folder>/scan.qvd.
  EXPECT_EQ(QString::fromStdString(chosen), folder.filePath("scan.qvd"));
  EXPECT_EQ(title, "Save data");
  EXPECT_EQ(filters, QStringList({"Quarvel data (*.qvd)", "All files (*)"}));

  When_Modal_Shown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  // chosen is preset so the check proves that a cancelled dialog leaves the output untouched and
  // only returns false.
  chosen = "unchanged";
  EXPECT_FALSE(ui.File_Dialog(request, chosen));
  EXPECT_EQ(chosen, "unchanged");
}

TEST(FileDialog, MultiSelectAnswersEveryChosenExistingFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"a.img", "b.img"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TQtUserInteraction ui;
  TFileDialogRequest request;
  request.Title = "Open images";
  request.Folder = folder.path().toStdString();
  request.MustExist = true;
  request.MultiSelect = true;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  When_Modal_Shown([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    mode = files->fileMode();
    // fileNameEdit is the name field of Qt's own widget-based dialog. Quoted names typed into it
    // select several files at once.
    auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText("\"a.img\" \"b.img\"");
    static_cast<QDialog*>(files)->accept();
  });
  std::vector<std::string> chosen;
  ASSERT_TRUE(ui.File_Dialog_Multi(request, chosen));
  // MustExist together with MultiSelect must open the dialog in ExistingFiles mode.
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(chosen, (std::vector<std::string>{folder.filePath("a.img").toStdString(),
                                              folder.filePath("b.img").toStdString()}));

  When_Modal_Shown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(ui.File_Dialog_Multi(request, chosen));
}

TEST(EscapeKey, IsDownBetweenPressAndRelease) {
  TQtUserInteraction ui;
  QWidget window;
  window.show();
  EXPECT_FALSE(ui.Escape_Down());
  QTest::keyPress(&window, Qt::Key_Escape);
  // Escape_Down follows the key events: it turns true on the Escape press and stays true until
  // Escape itself is released.
  EXPECT_TRUE(ui.Escape_Down());
  QTest::keyPress(&window, Qt::Key_A);
  QTest::keyRelease(&window, Qt::Key_A);
  EXPECT_TRUE(ui.Escape_Down()) << "other keys leave it down";
  QTest::keyRelease(&window, Qt::Key_Escape);
  EXPECT_FALSE(ui.Escape_Down());
}

// Shows an 800 by 600 main window at 100,100 but does not pass it to ui. Tests call
// Set_Main_Window themselves, so the case without a main window can be checked too.
class WaitWindowTest : public ::testing::Test {
 protected:
  WaitWindowTest() {
    main_window.setGeometry(100, 100, 800, 600);
    main_window.show();
  }
  QWidget main_window;
  TQtUserInteraction ui;
};

TEST(WaitWindow, StartsBorderlessAt406By75) {
  Tf_plwait2 wait;
  // A new wait window is 406 by 75 and frameless. Min_Width is the floor that later width rules
  // never go below.
  EXPECT_EQ(wait.size(), QSize(406, 75));
  EXPECT_TRUE(wait.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_GT(wait.Min_Width(), 0);
}

TEST_F(WaitWindowTest, NothingIsShownBeforeThereIsAMainWindow) {
  // Without a main window, Show_Wait creates no wait window at all.
  ui.Show_Wait("Reading", 10, -1);
  EXPECT_EQ(ui.Wait_Window(), nullptr);
}

TEST_F(WaitWindowTest, ShowsTitleTextAndProgressAtTheMainWindowsCorner) {
  ui.Set_Main_Window(&main_window);
  // The last argument -1 keeps the computed width, and 40 is the progress value. A progress of -1,
  // as used further down, hides the bar.
  ui.Show_Wait("Reading", 40, -1);
  Tf_plwait2* wait = ui.Wait_Window();
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->height(), 75);
  EXPECT_LT(wait->width(), 406) << "a text under half the width shrinks the window";
  EXPECT_GE(wait->width(), wait->Min_Width());
  EXPECT_EQ(wait->Title_Label()->text(), "PLEASE WAIT...");
  EXPECT_EQ(wait->Text_Label()->text(), "Reading");
  EXPECT_FALSE(wait->Progress_Bar()->isHidden());
  EXPECT_EQ(wait->Progress_Bar()->value(), 40);
  // The window is placed so that its frame's bottom-right corner matches that of the main window.
  EXPECT_EQ(wait->frameGeometry().bottomRight(), main_window.frameGeometry().bottomRight());

  ui.Show_Wait("Reading", -1, -1);
  EXPECT_TRUE(wait->Progress_Bar()->isHidden());
  ui.Hide_Wait();
  EXPECT_FALSE(wait->isVisible());
}

TEST_F(WaitWindowTest, WidthFollowsTheTextOnlyWhenTheTextChanges) {
  ui.Set_Main_Window(&main_window);
  ui.Show_Wait("short", -1, -1);
  Tf_plwait2* wait = ui.Wait_Window();
  ASSERT_NE(wait, nullptr);
  // 120 W characters make a text far wider than 406, so the width rule has to grow the window.
  const std::string long_text(120, 'W');
  const int text_width =
      QFontMetrics(wait->Text_Label()->font()).horizontalAdvance(QString::fromStdString(long_text));
  ui.Show_Wait(long_text, -1, -1);
  // The expected width applies the factor of 3/2 twice, each time kept at least Min_Width. A text
  // 1000 pixels wide gives 1500 and then 2250.
  const int w = std::max(text_width * 3 / 2, wait->Min_Width());
  EXPECT_EQ(wait->width(), std::max(w * 3 / 2, wait->Min_Width()));
  EXPECT_GT(wait->width(), 406);

  // After a manual resize, the same text leaves the width at 500, because the width follows the
  // text only when it changes. A given width of 300 then overrides it, and the corner is anchored
  // again.
  wait->resize(500, 75);
  ui.Show_Wait(long_text, 50, -1);
  EXPECT_EQ(wait->width(), 500) << "the same text leaves the width alone";

  ui.Show_Wait("given", 50, 300);
  EXPECT_EQ(wait->width(), 300);
  EXPECT_EQ(wait->frameGeometry().bottomRight(), main_window.frameGeometry().bottomRight());
}

TEST_F(WaitWindowTest, MainWindowIsDisabledAndEnabled) {
  // Called before any main window is set, this must do nothing.
  ui.Enable_Main_Window(false);  // no main window yet: nothing to do
  ui.Set_Main_Window(&main_window);
  ui.Enable_Main_Window(false);
  EXPECT_FALSE(main_window.isEnabled());
  ui.Enable_Main_Window(true);
  EXPECT_TRUE(main_window.isEnabled());
}

}  // namespace
}  // namespace quarvel
