// The image drive class, registered from the image layer, is what the drive list creates and
// recognises images with; the drive layer itself knows no image code.
#include "image/image_drive_classes.h"

#include <gtest/gtest.h>

#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "drive/memory_drive.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"
#include "image/img_file_drive.h"

namespace quarvel {
namespace {

TEST(ImageDriveClasses, TheRegisteredClassCreatesAndRecognisesImageFiles) {
  testing::TTempFolder folder;
  testing::Write_File(folder / "a.img", testing::Numbered_Sectors(5));
  // Taken away, the list cannot open an image at all: the class comes only from registering.
  const TDriveCreator saved = Set_Drive_Class_Creator(dcImgFileDrive, nullptr);
  EXPECT_EQ(nullptr, TDriveList().Get_Drive(folder / "a.img"));
  Set_Drive_Class_Creator(dcImgFileDrive, saved);

  for (int round = 0; round < 2; ++round) {  // registering again changes nothing
    Register_Image_Drive_Classes();
    const TDriveClassDesc* images = Drive_Class(dcImgFileDrive);
    ASSERT_TRUE(images->Create) << round;
    const auto drive = images->Create(TTaggedValue(folder / "a.img"), {});
    ASSERT_NE(nullptr, drive) << round;
    EXPECT_EQ(5, drive->Total_Sectors()) << round;
    EXPECT_TRUE(images->Class.Is_Instance(*drive)) << round;
    EXPECT_FALSE(images->Class.Is_Instance(TMemoryDrive(testing::Numbered_Sectors(1), "m", 2)));
    EXPECT_EQ(nullptr, images->Create(TTaggedValue(int64_t{3}), {})) << "a number names no image";
  }
}

}  // namespace
}  // namespace quarvel
