// The main window's whole-drive commands: evaluating the drive with the wait window, saving and
// loading the cached values, scrolling and resizing, and errors that reach the window.
#include <sys/stat.h>

#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "drive/recent_images.h"
#include "engine/cls_cache.h"
#include "engine/colors.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/error_handler.h"
#include "main_form_fixture.h"
#include "ui/map_scroll_bar.h"
#include "ui/position_indicator.h"
#include "ui/select_drive.h"
#include "ui/ui_test_support.h"
#include "ui/wait_window.h"

namespace quarvel::test {
namespace {

// A sector the zoomed-in map does not show, so only an evaluation of the drive computes it.
constexpr int64_t kHiddenSector = 5000;

class MainFormDataTest : public MainFormTest {
 protected:
  // The window on an image of 6000 sectors, zoomed in until most of it is out of sight.
  void Start_Zoomed(const std::string& Name) {
    Start({Image(Name, 6000)});
    for (int i = 0; i < 4; ++i) Act("Action_ZoomIn")->trigger();
    Settle();
    ASSERT_LT(Map().RightBottom_Point(), kHiddenSector);
  }
  uint8_t Cached(int64_t Sector, int View) const {
    return Map().Get_Colors()->Get_Cache().Get_Item(Sector, View);
  }
  // The file filters the last file dialog answered offered.
  static QStringList& Offered_Filters() {
    static QStringList filters;
    return filters;
  }
  // Answers the next file dialog with Path and notes its title and filters; Then answers the
  // dialog that follows it.
  static void Answer_File_Dialog(const std::string& Path, QString* Title,
                                 std::function<void(QWidget*)> Then = {}) {
    When_Modal_Shown([Path, Title, Then](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(nullptr, files);
      *Title = files->windowTitle();
      Offered_Filters() = files->nameFilters();
      files->selectFile(QString::fromStdString(Path));
      // Registered while the file dialog is still the modal one, so it waits for the next.
      if (Then) When_Modal_Shown(Then);
      static_cast<QDialog*>(files)->accept();  // QFileDialog's own check of the name runs
    });
  }
};

TEST_F(MainFormDataTest, WholeDriveEvaluationForTheCurrentOrAllViews) {
  struct TCase {
    const char* answer;
    std::vector<int> computed;
  };
  const TCase cases[] = {{"&Yes", {3}}, {"&All", {0, 1, 2, 3, 4}}, {"Cancel", {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    Start_Zoomed(std::string(c.answer).substr(1) + ".img");
    Act("Action_View_MeanValue")->trigger();
    Settle();
    // The first paint, before the zoom, may have shown every sector in view 0.
    bool before[5];
    for (int view = 0; view < 5; ++view) before[view] = Cached(kHiddenSector, view) != 0;
    ASSERT_FALSE(before[3]);
    QStringList captions;
    QString question;
    When_Modal_Shown([&](QWidget* box) {
      captions = Shown_Captions(box);
      question = qobject_cast<QMessageBox*>(box)->text();
      Click(box, c.answer);
    });
    Act("Action_ReadDrive")->trigger();
    Settle();
    // In the order of the button set: Yes, Cancel, All.
    EXPECT_EQ((QStringList{"&Yes", "Cancel", "&All"}), captions);
    EXPECT_EQ("Do you want to analyze the entire drive for the current view or for all views?",
              question);
    for (int view = 0; view < 5; ++view) {
      const bool want =
          before[view] || std::find(c.computed.begin(), c.computed.end(), view) != c.computed.end();
      EXPECT_EQ(want, Cached(kHiddenSector, view) != 0) << "view " << view;
    }
    EXPECT_TRUE(Form->isEnabled());
    Tf_plwait2* wait = Ui.Wait_Window();
    if (c.computed.empty()) continue;
    ASSERT_NE(nullptr, wait);
    EXPECT_EQ("PLEASE WAIT...", wait->Title_Label()->text());
    EXPECT_EQ("Sector 0   00:00:00", wait->Text_Label()->text());
    EXPECT_FALSE(wait->isVisible());
  }
}

TEST_F(MainFormDataTest, SavedValuesLoadBackAndAnotherDriveAsksFirst) {
  Start_Zoomed("a.img");
  When_Modal_Shown([](QWidget* box) { Click(box, "&All"); });
  Act("Action_ReadDrive")->trigger();
  Settle();
  const uint8_t cell = Cached(kHiddenSector, 3);
  ASSERT_NE(0, cell);

  const std::string file = Folder / "cells.QVD";
  QString title;
  Answer_File_Dialog(file, &title);
  Act("Action_Save")->trigger();
  Settle();
  EXPECT_EQ("Save Quarvel Data to...", title);
  // Each pattern once, not "Quarvel Data (*.QVD) (*.QVD)".
  const QStringList data_filters{"Quarvel Data (*.QVD)", "All files (*)"};
  EXPECT_EQ(data_filters, Offered_Filters());
  ASSERT_TRUE(std::filesystem::exists(file));

  // The same drive taken anew starts empty and loads without a question.
  TLowLevelDrive* a = Form->Get_Drive();
  Form->Take_Drive(a, true);
  Settle();
  ASSERT_EQ(0, Cached(kHiddenSector, 3));
  Answer_File_Dialog(file, &title);
  Act("Action_Load")->trigger();
  Settle();
  EXPECT_EQ("Load Quarvel Data...", title);
  EXPECT_EQ(data_filters, Offered_Filters());
  EXPECT_EQ(cell, Cached(kHiddenSector, 3));

  // Another drive asks; No leaves its cache empty, Yes loads.
  TLowLevelDrive* b = Form->Get_DList()->Get_Drive(Image("b.img", 6000));
  Form->Take_Drive(b, true);
  Settle();
  for (const char* answer : {"&No", "&Yes"}) {
    SCOPED_TRACE(answer);
    QString question;
    Answer_File_Dialog(file, &title, [&](QWidget* box) {
      question = qobject_cast<QMessageBox*>(box)->text();
      Click(box, answer);
    });
    Act("Action_Load")->trigger();
    Settle();
    EXPECT_TRUE(question.startsWith("This data file was created for a different drive:"))
        << question.toStdString();
    EXPECT_EQ(std::string(answer) == "&Yes" ? cell : 0, Cached(kHiddenSector, 3));
  }
}

// Save data never writes over the image shown, under its own name or a link's, nor onto a
// FIFO: the error is shown and the file stays as it was.
TEST_F(MainFormDataTest, SavingOntoTheImageShownOrAFifoIsRefused) {
  Start({Image("a.img", 300)});
  const std::string image = Form->Get_Drive()->Info_Drive_Letter_Without_Colon();
  const std::vector<uint8_t> before = testing::Read_File(image);
  ASSERT_NE(0, Map().Get_Colors()->Get_Item(0, 0));  // something to save
  std::filesystem::create_symlink(image, Folder / "link.QVD");
  ASSERT_EQ(0, mkfifo((Folder / "fifo.QVD").c_str(), 0600));
  const std::pair<std::string, std::string> cases[] = {
      {image, "It is a file of the drive being shown, which is never written to."},
      {Folder / "link.QVD", "It is a file of the drive being shown, which is never written to."},
      {Folder / "fifo.QVD", "It is a FIFO; only regular files are written."},
  };
  for (const auto& [target, reason] : cases) {
    testing::TScriptedInteraction ui;
    ui.Answer_File(target);
    ui.Answer(mrOk);
    Act("Action_Save")->trigger();
    Settle();
    ASSERT_EQ(1u, ui.Messages.size()) << target;
    EXPECT_EQ("Cannot create file \"" + target + "\". " + reason, ui.Messages[0].Msg);
  }
  EXPECT_EQ(before, testing::Read_File(image));
  EXPECT_TRUE(std::filesystem::is_fifo(Folder / "fifo.QVD"));
}

TEST_F(MainFormDataTest, LoadingWithoutADriveChoosesOneFirst) {
  // An image of an earlier session is in the drive list from the start.
  const std::string image = Image("earlier.img", 400);
  Write_Recent_Images(image + ";");
  When_Modal_Shown([](QWidget* dialog) { Click(dialog, "&Cancel"); });
  Start({});
  ASSERT_EQ(nullptr, Form->Get_Drive());
  ASSERT_EQ(1, Form->Get_DList()->Count());
  TLowLevelDrive* earlier = Form->Get_DList()->Get(0);

  QString title;
  When_Modal_Shown([&](QWidget* dialog) {
    auto* form = static_cast<Tf_select_drive*>(dialog);
    form->LB_Drives()->setCurrentRow(0);
    // The file dialog of the data file follows the drive dialog.
    When_Modal_Shown([&](QWidget* files) {
      title = files->windowTitle();
      static_cast<QDialog*>(files)->reject();
    });
    Click(dialog, "&Ok");
  });
  Act("Action_Load")->trigger();
  Settle();
  EXPECT_EQ(earlier, Form->Get_Drive());
  EXPECT_EQ("Load Quarvel Data...", title);
  // The map held still while the drive was taken and paints it now.
  EXPECT_EQ(0, Map().Get_UpdateLevel());
  EXPECT_EQ("Sectors 0 to 399 (0-100%)", Text("Label_Clipping"));
  EXPECT_NE(nullptr, Form->Map_Box()->Shown_Raster());
}

TEST_F(MainFormDataTest, AFailingCommandIsShownAndTheWindowGoesOn) {
  Start({Image("a.img", 300)});
  const std::string junk = Folder / "junk.QVD";
  testing::Write_File(junk, testing::Pattern(2000, 3));
  QString title;
  QString message;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Answer_File_Dialog(junk, &title, [&](QWidget* box) {
    auto* message_box = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(nullptr, message_box);
    title = box->windowTitle();
    message = message_box->text();
    icon = message_box->icon();
    Click(box, "OK");
  });
  Act("Action_Load")->trigger();
  Settle();
  EXPECT_EQ("Error", title);
  EXPECT_EQ(QMessageBox::Critical, icon);
  // Named as what it is, not by the first byte that did not fit.
  EXPECT_EQ("\"" + junk + "\" is not a Quarvel data file.", message.toStdString());
  EXPECT_FALSE(Error_Already_Shown());
  // Still usable: the map repaints and zooms.
  EXPECT_EQ(0, Map().Get_UpdateLevel());
  Act("Action_ZoomIn")->trigger();
  Settle();
  EXPECT_EQ(2, Map().Get_Scale());
  EXPECT_EQ("4/1", Text("Label_PixelProSector"));
}

TEST_F(MainFormDataTest, AScrollGestureRepaintsOnceItEnds) {
  Start_Zoomed("a.img");
  auto* bar = Form->findChild<TMapScrollBar*>("ScrollBar1");
  ASSERT_TRUE(bar->isEnabled());
  const std::string before = Text("Label_Clipping");
  // A press on the scroll bar's upper arrow at the top starts a gesture without moving.
  const QPoint arrow(bar->width() / 2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), QPointF(bar->mapToGlobal(arrow)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  ASSERT_TRUE(bar->In_Gesture());
  bar->setValue(bar->maximum() / 2);
  Settle();
  EXPECT_GT(bar->Position(), 0);
  EXPECT_EQ(before, Text("Label_Clipping")) << "repainted during the gesture";
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(arrow), QPointF(bar->mapToGlobal(arrow)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &release);
  Settle();
  const int64_t top = Map().Scaled_Width() * bar->Position();
  EXPECT_EQ(top, Map().TopLeft_Point());
  EXPECT_TRUE(QString::fromStdString(Text("Label_Clipping"))
                  .startsWith(QStringLiteral("Sectors %1 to ").arg(top)))
      << Text("Label_Clipping");
  // The indicator's bar moved down its strip to where the map now stands.
  auto* strip = Form->findChild<TPositionIndicator*>("Shape_Wrap");
  const double h = strip->height() - 8;
  EXPECT_EQ(4 + qRound(Map().From_Percentage_Seen() * h / 100.0), strip->Shape_Slide()->y());
  EXPECT_EQ(std::max(qRound(Map().Percentage_Seen() * h / 100.0), 1),
            strip->Shape_Slide()->height());
  EXPECT_GT(strip->Shape_Slide()->y(), 4);
  // The painting's progress bar is gone once the paint is done.
  EXPECT_FALSE(Form->findChild<QWidget*>("ProgressBar1")->isVisible());
}

TEST_F(MainFormDataTest, ResizingRepaintsForTheNewWidth) {
  Start({Image("a.img", 20000)});
  const int before = Form->Map_Box()->Shown_Raster()->Width();
  Form->resize(Form->width() + 120, Form->height() + 50);
  Settle();
  const TRaster24* shown = Form->Map_Box()->Shown_Raster();
  ASSERT_NE(nullptr, shown);
  EXPECT_GT(shown->Width(), before);
  EXPECT_EQ(Map().Scaled_Width() * Map().Get_Scale(), shown->Width());
  EXPECT_EQ(Form->Map_Box()->width(), Map().Scaled_Width());
}

}  // namespace
}  // namespace quarvel::test
