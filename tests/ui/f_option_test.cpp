// The options dialog: what it shows, what OK stores, the sample lengths it refuses and the
// browse buttons' file dialog.
#include "ui/f_option.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <filesystem>

#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/program_options.h"
#include "foundation/settings_store.h"
#include "ui/ui_test_support.h"

namespace quarvel::test {
namespace {

class OptionsDialogTest : public ::testing::Test {
 protected:
  OptionsDialogTest() {
    // Store is a member and already exists when this body runs, so every settings read and write
    // the dialog makes goes to memory rather than to a real store.
    Set_Settings_Store(&Store);
    // Each test starts from the default options, whatever the previous test left in the shared
    // Program_Options().
    Program_Options() = TProgramOptions{};
  }
  ~OptionsDialogTest() override {
    // The options go back to the defaults before the store is detached; Store itself is destroyed
    // after this body, when the members are.
    Program_Options() = TProgramOptions{};
    Set_Settings_Store(nullptr);
  }
  // Reads one value under kOptionsKey; the tests expect "" for a name that nothing has written
  // yet.
  std::string Stored(const char* Name) { return Store.Read_String(kOptionsKey, Name); }
  // Shows the dialog, lets act work on it while it is open, and returns Show_Options' result.
  bool Show(std::function<void(Tf_option&)> act, bool FreeAfter = true) {
    // The callback runs once the dialog is modal, so act works while Show_Options is still
    // blocked; capturing act by reference is valid because Show_Options returns only after the
    // callback ends.
    When_Modal_Shown([&](QWidget* dialog) {
      auto* form = qobject_cast<Tf_option*>(dialog);
      // An ASSERT inside the lambda returns only from the lambda, so act is skipped when the modal
      // widget is no Tf_option.
      ASSERT_NE(nullptr, form);
      act(*form);
      // If act closed nothing, rejecting the dialog ends its modal loop, so Show_Options returns
      // and the test cannot hang on an open dialog.
      if (form->isVisible()) form->reject();
    });
    // FreeAfter decides whether the next Show gets the same dialog, texts and all, or a new one.
    return Show_Options(FreeAfter);
  }

  TMemorySettingsStore Store;
  // Ui records every message box and answers it with the answers queued by Answer, in order.
  testing::TScriptedInteraction Ui;
  testing::TTempFolder Folder;
};

QStringList Texts_Of_Labels(QWidget* dialog) {
  QStringList texts;
  // Only whether a text is present matters to the callers, so the order findChildren yields does
  // not.
  for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

TEST_F(OptionsDialogTest, ShowsTheSettingsAndOkStoresAllFiveWithTheInitialSampleLength) {
  TProgramOptions& o = Program_Options();
  o.FathomerFATPath = "/opt/fat explorer/fathomer";
  o.FathomerNTPath = "/opt/ntfathomer";
  o.SampleRate = 4096;
  o.HotFFT = false;
  o.FilterPeriod = 77;
  // Clicking OK makes Show_Options return true; the stored 4096 must not show up in the sample
  // length field.
  const bool ok = Show([](Tf_option& f) {
    EXPECT_EQ("Options", f.windowTitle());
    const QStringList labels = Texts_Of_Labels(&f);
    for (const char* text :
         {"Location of \"Fathomer for FAT\":", "Location of \"Fathomer for NTFS\":",
          "Sample length:", "sectors", "Filter periods >"})
      EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    QStringList groups;
    for (auto* group : f.findChildren<QGroupBox*>()) groups << group->title();
    // The titles are compared as a list, so both the number of group boxes and their order count.
    EXPECT_EQ((QStringList{"Velden's Fathomer", "Fast Fourier Transformation (FFT)"}), groups);
    EXPECT_EQ((QStringList{"OK", "Cancel"}), Shown_Captions(&f));
    for (QToolButton* browse : {f.SB_BrowseFAT, f.SB_BrowseNT})
      EXPECT_EQ("Browse for directory...", browse->toolTip());
    EXPECT_EQ("Hot tracking", f.CB_HotFft->text());

    EXPECT_EQ("/opt/fat explorer/fathomer", f.Edit_FathomerFATPath->text());
    EXPECT_EQ("/opt/ntfathomer", f.Edit_FathomerNTPath->text());
    // Whatever is stored, a new dialog offers 1536 sectors.
    EXPECT_EQ("1536", f.Edit_SampleRate->text());
    EXPECT_FALSE(f.CB_HotFft->isChecked());
    EXPECT_EQ("77", f.Edit_FilterPeriod->text());
    Click(&f, "OK");
  });
  EXPECT_TRUE(ok);
  // Even though 4096 was set before, OK writes the 1536 the dialog offered back into the options
  // and the store.
  EXPECT_EQ(1536, o.SampleRate);
  EXPECT_EQ("/opt/fat explorer/fathomer", Stored("FathomerFATPath"));
  EXPECT_EQ("/opt/ntfathomer", Stored("FathomerNTPath"));
  EXPECT_EQ("1536", Stored("SampleRate"));
  // The unchecked hot tracking box is stored as "0".
  EXPECT_EQ("0", Stored("HotFFT"));
  EXPECT_EQ("77", Stored("FilterPeriod"));
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(OptionsDialogTest, OkTakesTheFieldsAndCancelNothing) {
  // One edit serves both runs, so Cancel and OK differ only in the button that is clicked.
  const auto edit = [](Tf_option& f) {
    f.Edit_FathomerFATPath->setText(" /a b/f;x ");  // taken as typed
    f.Edit_FathomerNTPath->setText("");
    f.Edit_SampleRate->setText("100");
    f.CB_HotFft->setChecked(false);
    f.Edit_FilterPeriod->setText("abc");  // no number: no period is kept
  };
  EXPECT_FALSE(Show([&](Tf_option& f) {
    edit(f);
    Click(&f, "Cancel");
  }));
  // After Cancel the options still hold the defaults, and nothing was written to the store.
  EXPECT_EQ(TProgramOptions{}.SampleRate, Program_Options().SampleRate);
  EXPECT_TRUE(Program_Options().HotFFT);
  EXPECT_EQ("", Stored("SampleRate"));

  EXPECT_TRUE(Show([&](Tf_option& f) {
    edit(f);
    Click(&f, "OK");
  }));
  const TProgramOptions& o = Program_Options();
  EXPECT_EQ(" /a b/f;x ", o.FathomerFATPath);
  EXPECT_EQ("", o.FathomerNTPath);
  EXPECT_EQ(100, o.SampleRate);
  EXPECT_FALSE(o.HotFFT);
  // The filter period "abc" becomes 0 in the options and "0" in the store.
  EXPECT_EQ(0, o.FilterPeriod);
  EXPECT_EQ(" /a b/f;x ", Stored("FathomerFATPath"));
  EXPECT_EQ("100", Stored("SampleRate"));
  EXPECT_EQ("0", Stored("FilterPeriod"));
}

TEST_F(OptionsDialogTest, ASampleLengthBelowOneIsRefusedAndTheDialogStaysOpen) {
  // Zero, a negative number, plain text, an empty field, a number followed by letters and an
  // eleven-digit number each draw the same warning.
  for (const char* text : {"0", "-5", "abc", "", "12x", "99999999999"}) {
    SCOPED_TRACE(text);
    Ui.Messages.clear();
    // The queued mrOk answers the warning box that the refused OK raises.
    Ui.Answer(mrOk);
    bool stayed_open = false;
    const bool ok = Show([&](Tf_option& f) {
      f.Edit_SampleRate->setText(QString::fromUtf8(text));
      Click(&f, "OK");
      // This is read straight after the refused click, before the field is mended and OK closes
      // the dialog.
      stayed_open = f.isVisible();
      ASSERT_EQ(1u, Ui.Messages.size());
      EXPECT_EQ(TMsgDlgType::mtWarning, Ui.Messages[0].Kind);
      EXPECT_EQ(std::string("\"") + text +
                    "\" is not a valid sample length. Please enter a whole number of sectors, "
                    "at least 1.",
                Ui.Messages[0].Msg);
      EXPECT_EQ("", Stored("SampleRate")) << "nothing is stored while refused";
      // Mended, the same dialog takes it.
      f.Edit_SampleRate->setText(QStringLiteral("1"));
      Click(&f, "OK");
    });
    EXPECT_TRUE(stayed_open);
    EXPECT_TRUE(ok);
    EXPECT_EQ(1, Program_Options().SampleRate);
    EXPECT_EQ("1", Stored("SampleRate"));
    // Clearing the stored value lets the next case check again that a refusal stores nothing.
    Store.Write_String(kOptionsKey, "SampleRate", "");
  }
}

TEST_F(OptionsDialogTest, AKeptDialogKeepsItsTextsAndAFreedOneStartsAnew) {
  // FreeAfter false keeps the dialog, and its 2048, for the next Show.
  EXPECT_TRUE(Show(
      [](Tf_option& f) {
        f.Edit_SampleRate->setText(QStringLiteral("2048"));
        Click(&f, "OK");
      },
      false));
  QString shown;
  // This act clicks nothing, so Show rejects the dialog; this second Show frees it afterwards.
  Show([&](Tf_option& f) { shown = f.Edit_SampleRate->text(); }, true);
  EXPECT_EQ("2048", shown) << "the same dialog, not freed in between";
  Show([&](Tf_option& f) { shown = f.Edit_SampleRate->text(); }, true);
  // The third Show gets a new dialog, which offers 1536 again.
  EXPECT_EQ("1536", shown);
}

void Write_Program(const std::string& Path, bool Executable) {
  testing::Write_File(Path, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
  // The mode bits alone decide whether the file counts as a program: 0755 is executable, 0644 is
  // not.
  std::filesystem::permissions(
      Path, Executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
}

TEST_F(OptionsDialogTest, TheBrowseDialogOffersProgramsAndFolders) {
  const std::string program = Folder / "explorer";
  const std::string text = Folder / "readme.txt";
  Write_Program(program, true);
  Write_Program(text, false);
  struct Case {
    std::string Path;
    bool Offered;
  };
  // An executable file and a folder are offered; a file without the execute bit and a path that
  // does not exist are not.
  for (const Case& c : {Case{program, true}, Case{text, false}, Case{Folder.Path(), true},
                        Case{Folder / "missing", false}})
    EXPECT_EQ(c.Offered, TProgramFileFilter::Offered(QFileInfo(QString::fromStdString(c.Path))))
        << c.Path;
}

// The names the file dialog's list shows in its current folder, once "old explorer" is among
// them (the folder is read in the background).
QStringList Listed_Names(QFileDialog& Files) {
  // The list view is found by the object name "listView" that the widget-based QFileDialog gives
  // it; without it there is nothing to read.
  auto* list = Files.findChild<QListView*>(QStringLiteral("listView"));
  QStringList shown;
  if (list == nullptr) {
    ADD_FAILURE() << "no list in the file dialog";
    return shown;
  }
  // At most 500 rounds of 10 ms each, so the wait lasts about five seconds at most; the rows are
  // read again each round, and after a timeout whatever was listed is returned.
  for (int round = 0; round < 500 && !shown.contains("old explorer"); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    shown.clear();
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
      shown << list->model()->index(row, 0, root).data().toString();
  }
  // Sorting makes the result independent of the order the model keeps its rows in.
  shown.sort();
  return shown;
}

TEST_F(OptionsDialogTest, BrowseStartsAtTheNamedProgramAndTakesTheChosenOne) {
  const std::string old_program = Folder / "old explorer";
  std::filesystem::create_directory(Folder / "new");
  const std::string new_program = Folder / "new/fathomer";
  Write_Program(old_program, true);
  Write_Program(new_program, true);
  // The readme is not executable, so the filter must keep it out of the list.
  Write_Program(Folder / "readme.txt", false);
  Program_Options().FathomerFATPath = old_program;
  // This path names no file, which the second browse relies on.
  Program_Options().FathomerNTPath = Folder / "no such program";
  Show([&](Tf_option& f) {
    QString folder, preselected, empty_name;
    QStringList listed;
    // A dialog without a name field yields a placeholder text, so such a check fails visibly
    // instead of crashing.
    const auto file_name = [](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      return edit ? edit->text() : QStringLiteral("(no name field)");
    };
    // This callback is registered from inside the options dialog's callback, so it catches the
    // file dialog that the browse click opens.
    When_Modal_Shown([&](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      if (files == nullptr) {
        ADD_FAILURE() << "no file dialog";
        dialog->close();
        return;
      }
      EXPECT_NE(nullptr, qobject_cast<TProgramFileFilter*>(files->proxyModel()));
      EXPECT_EQ(QFileDialog::ExistingFile, files->fileMode());
      folder = files->directory().absolutePath();
      preselected = file_name(files);
      listed = Listed_Names(*files);
      // Typed into the name field and chosen without the dialog's own checks of the name (a
      // message box of theirs would wait for a click here).
      if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(QString::fromStdString(new_program));
      static_cast<QDialog*>(files)->done(QDialog::Accepted);
    });
    f.SB_BrowseFAT->click();
    // The file dialog opens in the folder of the program the field names, with that program's name
    // already filled in.
    EXPECT_EQ(Folder.Path(), folder.toStdString());
    EXPECT_EQ("old explorer", preselected);
    // Programs and folders only.
    EXPECT_EQ("new|old explorer", listed.join('|').toStdString());
    EXPECT_EQ(new_program, f.Edit_FathomerFATPath->text().toStdString());

    // A field that names no file opens the dialog without a name; Cancel keeps the field.
    When_Modal_Shown([&](QWidget* dialog) {
      empty_name = file_name(dialog);
      // Closing the file dialog counts as Cancel.
      dialog->close();
    });
    f.SB_BrowseNT->click();
    EXPECT_EQ("", empty_name);
    EXPECT_EQ(Folder / "no such program", f.Edit_FathomerNTPath->text().toStdString());
  });
}

}  // namespace
}  // namespace quarvel::test
