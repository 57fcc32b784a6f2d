/*
 * Checks how drive descriptors are classified and how TDriveList creates, keeps and finds drives.
 * Disks come from a fake creator and class test that the fixture's SetUp installs for dcBiosDrive
 * and TearDown puts back, so every DriveList test sees TFakeDisk objects. Each test picks which
 * disk numbers open or throw through present and throwing. Image lookups write numbered files into
 * temporary folders and open them through the list, checking that each file opens once however it
 * is spelled. TScriptedInteraction answers and records the dialogs raised while loading.
 */
#include "drive/drive_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "image/img_file_drive.h"

namespace quarvel::testing {
namespace {

// Stands in for physical disks: numbers in Present open, others stay closed; a number in
// Throwing makes the constructor fail.
class TFakeDisk : public TMemoryDrive {
 public:
  // Four numbered sectors named HD plus the number, with No set to the disk number.
  explicit TFakeDisk(int64_t Number)
      : TMemoryDrive(Numbered_Sectors(4), "HD" + std::to_string(Number), 0) {
    No = static_cast<int32_t>(Number);
  }
  // No of -1 marks the disk as not open; such disks are absent from the list in the tests below.
  void Close_It() { No = -1; }
};

class DriveList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The creator runs once per number tried. It counts each call, throws EInOutError with code 5
    // for numbers in throwing, and closes disks not in present.
    saved_creator = Set_Drive_Class_Creator(
        dcBiosDrive,
        [this](const TTaggedValue& id, const LogMsgProc&) -> std::unique_ptr<TLowLevelDrive> {
          const int64_t n = std::get<int64_t>(id);
          ++created;
          if (throwing.count(n)) throw EInOutError("device fault", 5);
          auto disk = std::make_unique<TFakeDisk>(n);
          if (!present.count(n)) disk->Close_It();
          return disk;
        });
    saved_class = Set_Drive_Class_Test(dcBiosDrive, Drive_Class_Of<TFakeDisk>);
  }
  // Both setters return what they replace, and restoring them keeps the fake out of other tests.
  void TearDown() override {
    Set_Drive_Class_Creator(dcBiosDrive, saved_creator);
    Set_Drive_Class_Test(dcBiosDrive, saved_class);
  }

  // The main window's kind of list: disks 128..143, loaded at once.
  std::unique_ptr<TDriveList> Disk_List() {
    std::vector<TTaggedValue> range;
    // Sixteen numbers, 128..143, so created reaches 16 when all are tried.
    for (int64_t n = 128; n <= 143; ++n) range.emplace_back(n);
    return std::make_unique<TDriveList>(range, Drive_Class(dcBiosDrive));
  }

  std::set<int64_t> present;
  std::set<int64_t> throwing;
  int created = 0;
  TDriveCreator saved_creator;
  TDriveClass saved_class{};
};

TEST(DescriptorClass, FollowsNameAndExtension) {
  const std::pair<const char*, TDriveClassId> cases[] = {
      {"disk.IMG", dcImgFileDrive},   {"a.imc", dcImgFileDrive},  {"b.Imz", dcImgFileDrive},
      {"raid.vim", dcScheduledDrive}, {"NULL", dcScheduledDrive}, {"null(64)", dcScheduledDrive},
      {"DISK0", dcBiosDrive},         {"hd128:", dcBiosDrive},    {"FD0", dcBiosDrive},
      {"C:", dcLogicalDisk},          {"z", dcLogicalDisk},       {"CD", dcImgFileDrive},
      {"/tmp/x.raw", dcImgFileDrive}, {"image", dcImgFileDrive},  {"hd/x.img", dcImgFileDrive},
  };
  // Single letters, with or without a colon, are volumes. DISK, HD and FD names are disks. NULL
  // and .vim names are scheduled drives. Anything else, including CD and a path under hd/, is
  // taken as an image.
  for (const auto& [text, id] : cases) EXPECT_EQ(id, Descriptor_Class(text)) << text;
}

TEST(DescriptorClass, AnExistingFileIsAnImageAndOneNamedVimAVirtualImage) {
  testing::TTempFolder folder;
  for (const char* name : {"DISK0", "set.VIM", "c"})
    testing::Write_File(folder / name, std::vector<uint8_t>(512, 0));
  // An existing file wins over disk and volume spellings, while a .VIM file still gives
  // dcScheduledDrive.
  EXPECT_EQ(dcImgFileDrive, Descriptor_Class(folder / "DISK0"));
  EXPECT_EQ(dcScheduledDrive, Descriptor_Class(folder / "set.VIM"));
  EXPECT_EQ(dcImgFileDrive, Descriptor_Class(folder / "c"));
}

TEST_F(DriveList, KeepsOnlyTheDrivesThatOpenedInRangeOrder) {
  present = {130, 128};
  const auto list = Disk_List();
  // Only 128 and 130 opened, and they stay in range order, not the order present was filled.
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ(128, list->Get(0)->Get_No());
  EXPECT_EQ(130, list->Get(1)->Get_No());
  EXPECT_EQ(16, created);
  // Loading again creates nothing, so created stays at 16.
  list->Load_Default(Drive_Class(dcBiosDrive));  // loaded once only
  EXPECT_EQ(16, created);
  // An integer index answers like Get, and gives null past the two entries.
  EXPECT_EQ(list->Get(1), list->Get_Drive(1));
  EXPECT_EQ(nullptr, list->Get_Drive(2));
}

TEST_F(DriveList, FindsDisksByTheirDescriptors) {
  present = {129};
  const auto list = Disk_List();
  TLowLevelDrive* disk = list->Get(0);
  // DISKn means disk 128+n, and neither case nor a trailing colon matters.
  for (const char* text : {"disk1", "DISK1:", "HD129", "hd129:"})
    EXPECT_EQ(disk, list->Get_Drive(text)) << text;
  // 130 never opened, DISKx has no number, and this list has no volumes.
  for (const char* text : {"HD130", "DISK2", "DISKx", "C:", "c"})
    EXPECT_EQ(nullptr, list->Get_Drive(text)) << text;
}

TEST_F(DriveList, AFailingConstructorAsksAndIgnoreSkipsTheDrive) {
  present = {128, 131};
  throwing = {130};
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);
  const auto list = Disk_List();
  // 128 and 131 open, 130 is skipped after Ignore, and the dialog offers only Ignore and Cancel.
  EXPECT_EQ(2, list->Count());
  ASSERT_EQ(1u, ui.ErrorDialogs.size());
  EXPECT_EQ("Error creating DriveList entry (XR#241)", ui.ErrorDialogs[0].Title);
  EXPECT_EQ(mbIgnore | mbCancel, ui.ErrorDialogs[0].Buttons);
}

TEST_F(DriveList, CancelInTheQuestionPassesTheErrorOn) {
  throwing = {128};
  TScriptedInteraction ui;
  ui.Answer(mrCancel);
  // Cancel lets the creator's EInOutError out of the TDriveList constructor.
  EXPECT_THROW(Disk_List(), EInOutError);
}

TEST_F(DriveList, ACancelledLoadIsNotRepeatedByTheNextLookup) {
  present = {128, 129};
  throwing = {129};
  TScriptedInteraction ui;
  ui.Answer(mrCancel);
  TDriveList list;
  list.Add_Default(Physical_Disk_Range(), Drive_Class(dcBiosDrive), false);
  // The throw for 129 stops loading; 128 was already added and stays.
  EXPECT_THROW(list.Load_Default(Drive_Class(dcBiosDrive)), EInOutError);
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ(2, created);
  // Lookups after the failed load do not start it again, so created stays at 2 and Count at 1.
  EXPECT_EQ(list.Get(0), list.Get_Drive("HD128"));
  EXPECT_EQ(nullptr, list.Get_Drive("HD130"));
  EXPECT_EQ(1, list.Count()) << "the drives were added again";
  EXPECT_EQ(2, created);
}

TEST_F(DriveList, ImagesOpenOnceAndAreFoundByPathOrPattern) {
  TTempFolder folder;
  for (const char* name : {"b.img", "a.img", "c.bin"})
    Write_File(folder / name, Numbered_Sectors(4));
  TDriveList list;

  TLowLevelDrive* a = list.Get_Drive(folder / "a.img");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(dcImgFileDrive, Descriptor_Class(folder / "a.img"));
  // The drive keeps the file name as given.
  EXPECT_EQ(folder / "a.img", static_cast<TImgFileDrive*>(a)->Get_FileName());
  EXPECT_EQ(a, list.Get_Drive(folder / "a.img:"));
  // Another spelling of the same file finds the open image instead of opening a second one.
  EXPECT_EQ(a, list.Get_Drive(folder / "sub/../a.img"));  // the same file by another spelling
  EXPECT_EQ(1, list.Count());

  // A pattern opens every matching image and answers with the first in name order.
  EXPECT_EQ(a, list.Get_Drive(folder / "*.img"));
  EXPECT_EQ(2, list.Count());
  // Any other name is tried as a raw image.
  TLowLevelDrive* raw = list.Get_Drive(folder / "c.bin");
  ASSERT_NE(nullptr, raw);
  EXPECT_EQ(4, raw->Total_Sectors());
  EXPECT_EQ(3, list.Count());

  EXPECT_EQ(nullptr, list.Get_Drive(folder / "missing.img"));
  EXPECT_EQ(nullptr, list.Get_Drive(folder / "*.none"));
  EXPECT_EQ(3, list.Count());
  // The lookup by drive letter takes the same path with a colon, and a name differing only in case
  // is another file.
  EXPECT_EQ(raw, list.DriveLetter_To_LLDrive(folder / "c.bin:"));
  EXPECT_EQ(raw, list.DriveLetter_To_LLDrive(folder / "./c.bin:"));
  EXPECT_EQ(nullptr, list.DriveLetter_To_LLDrive(folder / "C.BIN:")) << "another file's name";
}

TEST_F(DriveList, NamesDifferingInCaseAreDifferentImages) {
  TTempFolder folder;
  Write_File(folder / "A.img", Numbered_Sectors(4));
  Write_File(folder / "a.img", Numbered_Sectors(6));
  std::filesystem::create_symlink(folder / "a.img", folder / "link.img");
  TDriveList list;
  TLowLevelDrive* upper = list.Get_Drive(folder / "A.img");
  TLowLevelDrive* lower = list.Get_Drive(folder / "a.img");
  ASSERT_NE(nullptr, upper);
  ASSERT_NE(nullptr, lower);
  // On this case-sensitive file system, A.img and a.img hold 4 and 6 sectors and become separate
  // drives.
  EXPECT_NE(upper, lower);
  EXPECT_EQ(4, upper->Total_Sectors());
  EXPECT_EQ(6, lower->Total_Sectors());
  EXPECT_FALSE(upper->IsSameDrive(lower));
  // A link is another name of the same file: it finds the open image.
  EXPECT_EQ(lower, list.Get_Drive(folder / "link.img"));
  // lower is the last entry, so following the link added no drive.
  EXPECT_TRUE(lower->IsSameDrive(list.Get(list.Count() - 1)));
  EXPECT_EQ(2, list.Count());
}

TEST_F(DriveList, AnExistingNameIsTakenLiterallyOnlyAMissingOneIsAPattern) {
  TTempFolder folder;
  for (const char* name : {"a[1].img", "b?.img", "bX.img", "c1.img"})
    Write_File(folder / name, Numbered_Sectors(4));
  TDriveList list;
  // Brackets and ? in an existing name are used literally.
  for (const char* name : {"a[1].img", "b?.img"}) {
    TLowLevelDrive* drive = list.Get_Drive(folder / name);
    ASSERT_NE(nullptr, drive) << name;
    EXPECT_EQ(folder / name, static_cast<TImgFileDrive*>(drive)->Get_FileName());
  }
  EXPECT_EQ(2, list.Count()) << "bX.img is not opened by the name b?.img";
  // A name that does not exist still picks files as a pattern.
  TLowLevelDrive* c = list.Get_Drive(folder / "c?.img");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(folder / "c1.img", static_cast<TImgFileDrive*>(c)->Get_FileName());
  EXPECT_EQ(3, list.Count());
}

// Runs a test body inside a folder, as a user starts the program in the folder of the images.
class InFolder {
 public:
  // Saves the current folder and switches to Folder; the destructor switches back, so relative
  // names resolve inside it only for the object's lifetime.
  explicit InFolder(const std::string& Folder) : fPrevious(std::filesystem::current_path()) {
    std::filesystem::current_path(Folder);
  }
  ~InFolder() { std::filesystem::current_path(fPrevious); }

 private:
  std::filesystem::path fPrevious;
};

TEST_F(DriveList, AnExistingFileIsAnImageWhateverItsName) {
  present = {128, 129};
  const auto list = Disk_List();
  TTempFolder folder;
  InFolder here(folder.Path());
  // Each of these names would otherwise mean a disk, volume or image descriptor.
  const char* names[] = {"disk-backup.dd", "DISK1", "hd128", "fd0", "hd128:", "C"};
  for (const char* name : names) Write_File(folder / name, Numbered_Sectors(3));
  for (const char* name : names) {
    EXPECT_EQ(dcImgFileDrive, Descriptor_Class(name)) << name;
    TLowLevelDrive* drive = list->Get_Drive(name);
    ASSERT_NE(nullptr, drive) << name;
    // Three sectors shows the image was opened, not a four-sector fake disk.
    EXPECT_EQ(3, drive->Total_Sectors()) << name;
    EXPECT_EQ(folder / name, static_cast<TImgFileDrive*>(drive)->Get_FileName()) << name;
  }
  // Names that are no file still name the disks.
  EXPECT_EQ(list->Get(0), list->Get_Drive("DISK0"));
  EXPECT_EQ(list->Get(1), list->Get_Drive("hd129"));
}

TEST_F(DriveList, VolumesOnlyComeFromAListWithTheirRange) {
  const auto list = Disk_List();
  // This list has only the disk range, so every volume boot sector is null and C: finds nothing.
  const auto blocks = list->Get_Logical_BootSectors();
  for (const auto& block : blocks) EXPECT_EQ(nullptr, block);
  EXPECT_EQ(nullptr, list->Get_Drive("C:"));
}

TEST(SharedDriveList, HoldsDiskAndVolumeRangesUnloaded) {
  const auto& defaults = Shared_Drive_List().Defaults();
  // Two default ranges: BIOS drives with 18 entries, 128 being the third, then 26 logical disks.
  ASSERT_EQ(2u, defaults.size());
  EXPECT_EQ(Drive_Class(dcBiosDrive), defaults[0].LLCl);
  EXPECT_EQ(18u, defaults[0].Range.size());
  EXPECT_EQ(TTaggedValue(int64_t{128}), defaults[0].Range[2]);
  EXPECT_EQ(Drive_Class(dcLogicalDisk), defaults[1].LLCl);
  EXPECT_EQ(26u, defaults[1].Range.size());
  // Each call returns the same list.
  EXPECT_EQ(&Shared_Drive_List(), &Shared_Drive_List());
}

}  // namespace
}  // namespace quarvel::testing
