/*
 * Tests the recent-images list: splitting the stored semicolon-separated text, building a new list
 * with the chosen name in front, and storing and reopening it. Recent_Images_With is tested as a
 * pure function with an injected existence check. The fixture tests go through an in-memory
 * settings store and real files in a temporary folder.
 */
#include "drive/recent_images.h"

#include <gtest/gtest.h>

#include <set>

#include "drive/drive_list.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"
#include "foundation/registry_access.h"
#include "foundation/settings_store.h"

namespace quarvel {
namespace {

using testing::Numbered_Sectors;
using testing::TTempFolder;
using testing::Write_File;

TEST(RecentImages, SplitSkipsEmptyPieces) {
  EXPECT_EQ((std::vector<std::string>{"a", "b c", "d"}), Split_Recent_Images(";a;;b c;d"));
  EXPECT_TRUE(Split_Recent_Images("").empty());
  EXPECT_TRUE(Split_Recent_Images(";;").empty());
}

TEST(RecentImages, NewNameGoesFirstWithoutDuplicatesMissingFilesOrOverflow) {
  const std::set<std::string> missing = {"/gone.img"};
  // Every name counts as existing except the one in missing, so only that entry can drop out for
  // lack of a file.
  const auto exists = [&](const std::string& n) { return missing.count(n) == 0; };
  struct TCase {
    const char* name;
    std::string old;
    std::string chosen;
    std::string expected;
  };
  // The seven-stored case shows the cap: the new name plus the first five old ones gives six
  // entries, each followed by a semicolon.
  const TCase cases[] = {
      {"empty list", "", "/a.img", "/a.img;"},
      {"third moves to front once", "/a;/b;/c;/d;", "/c", "/c;/a;/b;/d;"},
      {"seven stored, eighth chosen", "/1;/2;/3;/4;/5;/6;/7;", "/8", "/8;/1;/2;/3;/4;/5;"},
      {"missing files fall out", "/gone.img;/a;", "/b", "/b;/a;"},
      {"repeats in the stored text collapse", "/a;/a;/b;/a;", "/c", "/c;/a;/b;"},
      // A name found inside a kept name counts as a repeat; one that contains it does not.
      {"stored name inside the new one dropped", "/disk.im;", "/disk.img", "/disk.img;"},
      {"stored name containing the new one kept", "/disk.img;", "/disk.im", "/disk.im;/disk.img;"},
      {"nothing chosen only cleans up", "/gone.img;/a;", "", "/a;"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.expected, Recent_Images_With(c.old, c.chosen, exists)) << c.name;
}

class RecentImagesStored : public ::testing::Test {
 protected:
  // Sends settings reads and writes to the in-memory store for the test's lifetime; the destructor
  // detaches it before the store member is destroyed.
  RecentImagesStored() { Set_Settings_Store(&store); }
  ~RecentImagesStored() override { Set_Settings_Store(nullptr); }
  std::string Stored() {
    // Reads back the raw stored value, so tests compare the exact text that was written, trailing
    // semicolons included.
    return Reg_Read_String(TRegistryRoot::LocalMachine, "\\SOFTWARE\\Velden Software\\Quarvel",
                           "RecentImages");
  }
  TMemorySettingsStore store;
  TTempFolder folder;
};

TEST_F(RecentImagesStored, RememberKeepsOnlyExistingFilesNewestFirst) {
  for (const char* name : {"a.img", "b.img"}) Write_File(folder / name, Numbered_Sectors(4));
  // Seeds the stored list directly, including one name whose file was never written.
  Write_Recent_Images(folder / "a.img;" + folder / "missing.img;");
  Remember_Recent_Image(folder / "b.img");
  // missing.img is dropped because its file does not exist, and b.img is new, so it goes first.
  EXPECT_EQ(folder / "b.img;" + folder / "a.img;", Stored());
  Remember_Recent_Image(folder / "a.img");
  // Choosing a name that is already listed moves it to the front instead of adding a second copy.
  EXPECT_EQ(folder / "a.img;" + folder / "b.img;", Stored());
}

TEST_F(RecentImagesStored, ReopenOpensStoredImagesInOrderAndSkipsMissingOnes) {
  for (const char* name : {"a.img", "b.img"}) Write_File(folder / name, Numbered_Sectors(4));
  Write_Recent_Images(folder / "b.img;" + folder / "missing.img;" + folder / "a.img;");
  TDriveList list;
  Reopen_Recent_Images(list);
  ASSERT_EQ(2, list.Count());
  // Drives are added in stored order, each named by its image path plus a colon.
  EXPECT_EQ(list.Get(0), list.DriveLetter_To_LLDrive(folder / "b.img:"));
  EXPECT_EQ(list.Get(1), list.DriveLetter_To_LLDrive(folder / "a.img:"));
  // Reopening again finds the drives already in the list.
  Reopen_Recent_Images(list);
  EXPECT_EQ(2, list.Count());
}

}  // namespace
}  // namespace quarvel
