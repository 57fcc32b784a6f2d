/*
 * These tests drive the select-drive dialog against a list of two memory drives and one image
 * file. They check how the list is filled and which item is selected, what OK, Cancel and a double
 * click return, and how the image and clear-images buttons act. Select_Drive runs the dialog
 * modally and blocks, so each test arms When_Modal_Shown before calling it and does its clicking
 * inside the callback. File choices are answered by a TScriptedInteraction instead of a real file
 * dialog.
 */
#include "ui/select_drive.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "drive/drive_list.h"
#include "drive/recent_images.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "foundation/settings_store.h"
#include "ui/qt_user_interaction.h"
#include "ui/ui_test_support.h"

namespace quarvel {
namespace {

using testing::Numbered_Sectors;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;

// Row texts from top to bottom, so a whole list can be compared in one assertion.
QStringList Item_Texts(const Tf_select_drive& form) {
  QStringList texts;
  for (int i = 0; i < form.LB_Drives()->count(); ++i) texts << form.LB_Drives()->item(i)->text();
  return texts;
}

// Maps the first selected row back to its drive through Item_Drive; nullptr when nothing is
// selected.
TLowLevelDrive* Selected(const Tf_select_drive& form) {
  const auto items = form.LB_Drives()->selectedItems();
  return items.isEmpty() ? nullptr : form.Item_Drive(form.LB_Drives()->row(items.first()));
}

// A list of two device-like drives and one image file.
class SelectDrive : public ::testing::Test {
 protected:
  SelectDrive() {
    Set_Settings_Store(&store);
    // Add returns the raw pointer before ownership moves into list, so the fixture can compare
    // drives by identity.
    disk = Add(std::make_unique<TMemoryDrive>(Numbered_Sectors(8), "DISK0", 0));
    volume = Add(std::make_unique<TMemoryDrive>(Numbered_Sectors(8), "C", 1));
    Write_File(folder / "first.img", Numbered_Sectors(4));
    // The file must exist before Get_Drive is called. Looking it up by path adds it as a third
    // drive, as the count of 3 in the clear-images test shows.
    image = list.Get_Drive(folder / "first.img");
  }
  ~SelectDrive() override { Set_Settings_Store(nullptr); }

  TLowLevelDrive* Add(std::unique_ptr<TLowLevelDrive> drive) {
    TLowLevelDrive* raw = drive.get();
    list.Add(std::move(drive));
    return raw;
  }

  TMemorySettingsStore store;
  TTempFolder folder;
  TDriveList list;
  TLowLevelDrive* disk = nullptr;
  TLowLevelDrive* volume = nullptr;
  TLowLevelDrive* image = nullptr;
  // Declared last, so form is destroyed before list, folder and store.
  Tf_select_drive form;
};

TEST_F(SelectDrive, FormShowsCaptionSizeAndButtons) {
  EXPECT_EQ("Select drive", form.windowTitle());
  EXPECT_EQ(QSize(Tf_select_drive::kClientWidth, Tf_select_drive::kClientHeight), form.size());
  EXPECT_EQ("LB_Drives", form.LB_Drives()->objectName());
  QStringList captions;
  bool ok_default = false;
  // The callback is registered before Select_Drive opens the dialog, and it reads the buttons
  // while the dialog is shown.
  test::When_Modal_Shown([&](QWidget* dialog) {
    captions = test::Shown_Captions(dialog);
    for (QAbstractButton* b : test::Shown_Buttons(dialog))
      if (b->text() == "&Ok") ok_default = static_cast<QPushButton*>(b)->isDefault();
    test::Click(dialog, "&Cancel");
  });
  form.Select_Drive(&list, nullptr);
  // Left-to-right order, because Shown_Buttons sorts the buttons by their horizontal position.
  EXPECT_EQ((QStringList{"&Ok", "&Image...", "Clear imgs", "&Cancel"}), captions);
  EXPECT_TRUE(ok_default);
  const TFileDialogRequest& r = form.Image_Request();
  EXPECT_EQ("Select file to open as a drive...", r.Title);
  EXPECT_EQ("img", r.DefaultExt);
  // The filter is pipe-separated description|patterns pairs. Qt_File_Filter turns it into Qt's
  // ";;" form, with spaces between patterns and "*.*" becoming "*".
  EXPECT_EQ(
      "Images (*.img, *.imc, *.imz, *.vim, *.dd, *.raw, *.bin, *.iso, *.e01, *.vmdk, *.vhd, "
      "*.vhdx, *.qcow2, *.qcow)|"
      "*.img;*.imc;*.imz;*.vim;*.dd;*.raw;*.bin;*.iso;*.e01;*.vmdk;*.vhd;*.vhdx;*.qcow2;*.qcow|"
      "All files (*.*)|*.*",
      r.Filter);
  // As Qt's dialog offers it: each pattern once, and every file name under "All files".
  EXPECT_EQ(
      "Images (*.img *.imc *.imz *.vim *.dd *.raw *.bin *.iso *.e01 *.vmdk *.vhd *.vhdx *.qcow2 "
      "*.qcow);;All files (*)",
      Qt_File_Filter(r.Filter));
  EXPECT_TRUE(r.MustExist);
  EXPECT_TRUE(r.MultiSelect);
  EXPECT_FALSE(r.Save);
}

TEST_F(SelectDrive, FillListsEveryDriveAndSelectsTheCurrentOneIgnoringCase) {
  ASSERT_NE(nullptr, image);
  form.Fill_Drive_List(&list, volume);
  const QString path = QString::fromStdString(folder / "first.img");
  // Each row reads "name: (kind size)". The image row's name is its full path.
  EXPECT_EQ((QStringList{"DISK0: (Memory drive " + QString::fromStdString(disk->Info_GB()) + ")",
                         "C: (Memory drive " + QString::fromStdString(volume->Info_GB()) + ")",
                         path + ": (Image file " + QString::fromStdString(image->Info_GB()) + ")"}),
            Item_Texts(form));
  EXPECT_EQ(volume, Selected(form));
  EXPECT_EQ(image, form.Item_Drive(2));

  // A drive of another list with the same letter in other case selects the matching item.
  TMemoryDrive other(Numbered_Sectors(1), "disk0", 0);
  form.Fill_Drive_List(&list, &other);
  EXPECT_EQ(disk, Selected(form));
  // Without a current drive, no row is selected.
  form.Fill_Drive_List(&list, nullptr);
  EXPECT_EQ(nullptr, Selected(form));
}

TEST_F(SelectDrive, OkReturnsTheSelectedDriveCancelAndEmptySelectionNone) {
  test::When_Modal_Shown([&](QWidget* dialog) {
    // Row 2 is the image file, so OK returns image even though volume was passed as current.
    form.LB_Drives()->setCurrentRow(2);
    test::Click(dialog, "&Ok");
  });
  EXPECT_EQ(image, form.Select_Drive(&list, volume));

  test::When_Modal_Shown([&](QWidget* dialog) { test::Click(dialog, "&Cancel"); });
  EXPECT_EQ(nullptr, form.Select_Drive(&list, volume));

  // With nullptr as current, no row is selected, so OK returns nullptr.
  test::When_Modal_Shown([&](QWidget* dialog) { test::Click(dialog, "&Ok"); });
  EXPECT_EQ(nullptr, form.Select_Drive(&list, nullptr));

  // The reused form is filled again: the current drive is selected and OK returns it.
  test::When_Modal_Shown([&](QWidget* dialog) { test::Click(dialog, "&Ok"); });
  EXPECT_EQ(disk, form.Select_Drive(&list, disk));
}

TEST_F(SelectDrive, DoubleClickActsAsOk) {
  test::When_Modal_Shown([&](QWidget*) {
    form.LB_Drives()->setCurrentRow(0);
    // The signal is emitted directly to stand for a double click. It closes the dialog like OK and
    // returns row 0's drive.
    emit form.LB_Drives()->itemDoubleClicked(form.LB_Drives()->item(0));
  });
  EXPECT_EQ(disk, form.Select_Drive(&list, volume));
}

TEST_F(SelectDrive, ImageButtonOpensChosenFilesAndSelectsTheLast) {
  TScriptedInteraction ui;
  for (const char* name : {"a.img", "b.img", "c.img"})
    Write_File(folder / name, Numbered_Sectors(4));
  form.Fill_Drive_List(&list, volume);
  // Three files are answered at once. The list grows from 3 drives to 6, and the last file becomes
  // selected.
  ui.Answer_Files({folder / "a.img", folder / "b.img", folder / "c.img"});
  form.Button_ImageClick();
  ASSERT_EQ(6, list.Count());
  EXPECT_EQ(6, form.LB_Drives()->count());
  EXPECT_EQ(list.DriveLetter_To_LLDrive(folder / "c.img:"), Selected(form));
  EXPECT_EQ("", Read_Recent_Images());  // the window remembers what it takes, not the dialog
  ASSERT_EQ(1u, ui.FileDialogs.size());
  EXPECT_EQ("Select file to open as a drive...", ui.FileDialogs[0].Title);

  // A single answer through the one-file dialog; an image already open is found, not reopened.
  ui.Answer_File(folder / "a.img");
  // a.img is already open, so the count stays 6 and the selection moves to its drive.
  form.Button_ImageClick();
  EXPECT_EQ(6, list.Count());
  EXPECT_EQ(list.DriveLetter_To_LLDrive(folder / "a.img:"), Selected(form));

  // Cancel changes nothing and keeps the selection.
  ui.Answer_File(std::nullopt);
  form.Button_ImageClick();
  EXPECT_EQ(6, form.LB_Drives()->count());
  EXPECT_EQ(list.DriveLetter_To_LLDrive(folder / "a.img:"), Selected(form));
}

TEST_F(SelectDrive, ImageButtonWithoutListRaisesNotification) {
  TScriptedInteraction ui;
  // Fill_Drive_List was never called, so the form has no list when the button is pressed.
  ui.Answer_File(folder / "first.img");
  try {
    form.Button_ImageClick();
    FAIL() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(std::string("DList is nil in Tf_select_drive"), e.what());
  }
}

TEST_F(SelectDrive, ClearImagesDropsImageItemsAndTheStoredList) {
  // The stored list holds first.img, the same file as the fixture's image drive.
  Write_Recent_Images(folder / "first.img;");
  form.Fill_Drive_List(&list, image);
  form.Button_ClearImagesClick();
  EXPECT_EQ(2, form.LB_Drives()->count());
  EXPECT_EQ(disk, form.Item_Drive(0));
  EXPECT_EQ(volume, form.Item_Drive(1));
  EXPECT_EQ("", Read_Recent_Images());
  // The drive stays in the list, so the next fill shows it again.
  EXPECT_EQ(3, list.Count());
  form.Fill_Drive_List(&list, nullptr);
  EXPECT_EQ(3, form.LB_Drives()->count());
}

}  // namespace
}  // namespace quarvel
