// The drive dialog with the machine's physical disks: they stand beside the images, and disks
// that could not be opened are counted in a line under the list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include "drive/drive_list.h"
#include "fixtures/fake_block_tree.h"
#include "fixtures/memory_drive.h"
#include "foundation/settings_store.h"
#include "ui/select_drive.h"

namespace quarvel {
namespace {

using testing::Numbered_Sectors;
using testing::TFakeBlockTree;
using testing::TFakeDisk;
using testing::TFakeTreePlatform;
using testing::TInstalledPlatform;

class SelectDriveDisks : public ::testing::Test {
 protected:
  SelectDriveDisks() { Set_Settings_Store(&store); }
  ~SelectDriveDisks() override { Set_Settings_Store(nullptr); }

  // The main window's kind of list: the disks, then an image.
  std::unique_ptr<TDriveList> Disk_List() {
    auto list = std::make_unique<TDriveList>(Physical_Disk_Range(), Drive_Class(dcBiosDrive));
    list->Add(std::make_unique<TMemoryDrive>(Numbered_Sectors(8), "image.img", 2));
    return list;
  }

  TMemorySettingsStore store;
  TFakeBlockTree tree;
  TFakeTreePlatform platform{tree};
  TInstalledPlatform installed{platform};
};

TEST_F(SelectDriveDisks, UnopenedDisksAreCountedUnderTheList) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(2048)));
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Dangling());
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(16)).Dangling());
  const auto list = Disk_List();
  Tf_select_drive form;
  form.Fill_Drive_List(list.get(), nullptr);
  ASSERT_EQ(2, form.LB_Drives()->count());
  EXPECT_EQ("HD128: (Physical hard drive 0.00 GB)", form.LB_Drives()->item(0)->text());
  EXPECT_EQ("image.img: (Memory drive 0.00 GB)", form.LB_Drives()->item(1)->text());
  EXPECT_FALSE(form.LB_Unreadable_Disks()->isHidden());
  EXPECT_EQ(QString::fromStdString("2 disks could not be opened: reading them needs read access "
                                   "to their device files (" +
                                   tree.Device_File("sdb") + ", " + tree.Device_File("sdc") + ")"),
            form.LB_Unreadable_Disks()->text());
}

TEST_F(SelectDriveDisks, TheLineIsHiddenWhenEveryDiskOpened) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  const auto list = Disk_List();
  Tf_select_drive form;
  form.Fill_Drive_List(list.get(), nullptr);
  EXPECT_TRUE(form.LB_Unreadable_Disks()->isHidden());
  EXPECT_EQ(2, form.LB_Drives()->count());
}

}  // namespace
}  // namespace quarvel
