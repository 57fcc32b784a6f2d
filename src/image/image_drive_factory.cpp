#include "image/image_drive_factory.h"

#include "drive/drive_list.h"
#include "image/img_file_drive.h"
#include "image/scheduled_drive.h"

namespace quarvel {

std::unique_ptr<TLowLevelDrive> Create_Image_Drive(const std::string& FileName,
                                                   LogMsgProc ALogProc) {
  // The drive list's own rule, so a name means the same here and in a descriptor.
  if (Descriptor_Class(FileName) == dcScheduledDrive)
    return std::make_unique<TScheduledDrive>(FileName, std::move(ALogProc));
  return std::make_unique<TImgFileDrive>(FileName, std::move(ALogProc));
}

}  // namespace quarvel
