// The drive for an image file named by the user: a virtual image (.vim) or an image file of any
// other name (raw, split, IMZ, IMC by the stream its extension chooses).
#pragma once

#include <memory>
#include <string>

#include "drive/low_level_drive.h"

namespace quarvel {

std::unique_ptr<TLowLevelDrive> Create_Image_Drive(const std::string& FileName,
                                                   LogMsgProc ALogProc = {});

}  // namespace quarvel
