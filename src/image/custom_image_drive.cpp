/*
 * Identifies a drive by its image file's name: equality, name matching and the info texts all
 * compare against or show FileName.
 */
#include "image/custom_image_drive.h"

#include "foundation/file_identity.h"
#include "foundation/format.h"
#include "foundation/notify.h"
#include "foundation/text_format.h"

namespace quarvel {

TCustomImageDrive::TCustomImageDrive(const std::string& AFileName, LogMsgProc ALogProc)
    : TLowLevelDrive(std::move(ALogProc)), FileName(AFileName) {}

bool TCustomImageDrive::IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const {
  // A drive of another class is never equal, whatever its name.
  if (!LLCl.Is_Instance(*this)) return false;
  const auto* name = std::get_if<std::string>(&ANo);
  if (!name) Raise_Notify("Unknown type in TCustomImageDrive.IsEqualTo (XR#204)");
  return Same_File(*name, FileName);
}

bool TCustomImageDrive::Is_Called(const std::string& DrvLetter) const {
  if (Same_File(DrvLetter, FileName)) return true;
  // Also accepts the name followed by a colon, as Info_Drive_Letter_Virtual gives it: "disk.img:"
  // matches a FileName of "disk.img".
  return DrvLetter.ends_with(':') && Same_File(DrvLetter.substr(0, DrvLetter.size() - 1), FileName);
}

std::string TCustomImageDrive::Info_For_Treeview() const {
  return "Image file " + Info_XX() + " (" + FileName + ")";
}

std::string TCustomImageDrive::Info() const {
  const int64_t sectors = Total_Sectors();
  // The byte size is computed as a double, sectors times kDriveSectorSize, before it is formatted.
  return Format("%s (%s), %.0n sectors, %s",
                {Info_Drive_Typ(), FileName, static_cast<long long>(sectors),
                 Format_Size(4, static_cast<double>(sectors) * kDriveSectorSize)});
}

std::string TCustomImageDrive::Info_Details_QVX(bool Html) {
  return Details_Text(Html, Info_Drive_Letter_Without_Colon() + " (" + Info_XX() + ")");
}

}  // namespace quarvel
