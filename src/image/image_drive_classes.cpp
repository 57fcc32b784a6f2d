/*
 * Registers a creator and an instance test for the image file drive class and for the virtual
 * image drive class. Each creator builds its drive from a text identifier and the log procedure.
 */
#include "image/image_drive_classes.h"

#include <memory>
#include <string>

#include "drive/drive_class.h"
#include "image/img_file_drive.h"
#include "image/scheduled_drive.h"

namespace quarvel {

void Register_Image_Drive_Classes() {
  Set_Drive_Class_Creator(
      dcImgFileDrive,
      [](const TTaggedValue& Id, const LogMsgProc& Log) -> std::unique_ptr<TLowLevelDrive> {
        const auto* name = std::get_if<std::string>(&Id);
        // An identifier that is not text yields no drive rather than an error.
        if (!name) return nullptr;
        return std::make_unique<TImgFileDrive>(*name, Log);
      });
  Set_Drive_Class_Test(dcImgFileDrive, Drive_Class_Of<TImgFileDrive>);
  // Virtual images (.vim, "NULL" descriptors): their members are found through a drive list.
  Set_Drive_Class_Creator(
      dcScheduledDrive,
      [](const TTaggedValue& Id, const LogMsgProc& Log) -> std::unique_ptr<TLowLevelDrive> {
        const auto* name = std::get_if<std::string>(&Id);
        if (!name) return nullptr;
        return std::make_unique<TScheduledDrive>(*name, Log);
      });
  Set_Drive_Class_Test(dcScheduledDrive, Drive_Class_Of<TScheduledDrive>);
}

}  // namespace quarvel
