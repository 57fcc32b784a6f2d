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

// Each test installs its own in-memory settings store and removes it on destruction. The members
// are built in declaration order: platform is built from tree and installed from platform, so they
// must stay in this order.
class SelectDriveDisks : public ::testing::Test {
 protected:
  SelectDriveDisks() { Set_Settings_Store(&store); }
  ~SelectDriveDisks() override { Set_Settings_Store(nullptr); }

  // The main window's kind of list: the disks, then an image.
  std::unique_ptr<TDriveList> Disk_List() {
    // Each test adds its fake disks to tree before calling this, so the range built here sees
    // them.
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
  // Disks marked Dangling do not become rows. Of the three disks added, only sda appears, so the
  // list holds sda plus the image: two rows.
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)).Dangling());
  tree.Add_Disk(TFakeDisk("sdc", Numbered_Sectors(16)).Dangling());
  const auto list = Disk_List();
  Tf_select_drive form;
  form.Fill_Drive_List(list.get(), nullptr);
  ASSERT_EQ(2, form.LB_Drives()->count());
  // One row shows both names, DISK0 and HD128, with the device file at the end. Even 2048 sectors
  // still show as 0.00 GB.
  EXPECT_EQ(QString::fromStdString("DISK0: HD128 (Physical hard drive 0.00 GB) " +
                                   tree.Device_File("sda")),
            form.LB_Drives()->item(0)->text());
  EXPECT_EQ("image.img: (Memory drive 0.00 GB)", form.LB_Drives()->item(1)->text());
  EXPECT_FALSE(form.LB_Unreadable_Disks()->isHidden());
  // Every disk that failed to open is listed in the order it was added, each followed by its error
  // text.
  EXPECT_EQ(QString::fromStdString("2 disks could not be opened: " + tree.Device_File("sdb") +
                                   " (No such file or directory), " + tree.Device_File("sdc") +
                                   " (No such file or directory)"),
            form.LB_Unreadable_Disks()->text());
}

TEST_F(SelectDriveDisks, DisksShowTheNameEveryCommandAcceptsAndTheirDeviceFile) {
  // An attached image sorts after the real disk whatever its name.
  tree.Add_Disk(TFakeDisk("loop0", Numbered_Sectors(16)).Backed_By("/srv/a.img"));
  // "loop0" sorts before "sdb" by name, yet the attached image takes DISK1/HD129 and sdb takes
  // DISK0/HD128.
  tree.Add_Disk(TFakeDisk("sdb", Numbered_Sectors(16)));
  const auto list = Disk_List();
  Tf_select_drive form;
  // Get(1) is the loop disk, so row 1 should be the selected one.
  form.Fill_Drive_List(list.get(), list->Get(1));
  ASSERT_EQ(3, form.LB_Drives()->count());
  const std::pair<const char*, const char*> rows[] = {{"DISK0: HD128", "sdb"},
                                                      {"DISK1: HD129", "loop0"}};
  for (int row = 0; row < 2; ++row) {
    const auto& [names, device] = rows[row];
    EXPECT_EQ(QString::fromStdString(std::string(names) + " (Physical hard drive 0.00 GB) " +
                                     tree.Device_File(device)),
              form.LB_Drives()->item(row)->text());
    // The first five characters ("DISK0", "DISK1") look up the same drive that stands at that
    // row's position.
    EXPECT_EQ(list->Get(row), list->Get_Drive(std::string(names).substr(0, 5)));
  }
  EXPECT_TRUE(form.LB_Drives()->item(1)->isSelected());
  EXPECT_FALSE(form.LB_Drives()->item(0)->isSelected());
}

TEST_F(SelectDriveDisks, TheLineIsHiddenWhenEveryDiskOpened) {
  tree.Add_Disk(TFakeDisk("sda", Numbered_Sectors(16)));
  const auto list = Disk_List();
  Tf_select_drive form;
  form.Fill_Drive_List(list.get(), nullptr);
  EXPECT_TRUE(form.LB_Unreadable_Disks()->isHidden());
  // Two rows: the one disk plus the image.
  EXPECT_EQ(2, form.LB_Drives()->count());
}

}  // namespace
}  // namespace quarvel
