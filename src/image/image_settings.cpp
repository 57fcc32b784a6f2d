/*
 * Holds the process-wide image fragment size and default multi setting, which change through their
 * setters or through the multiimgsize switch.
 */
#include "image/image_settings.h"

#include "foundation/command_line.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

int64_t fragment_size = kDefaultFragmentSize;
bool default_multi = true;

}  // namespace

int64_t Image_Fragment_Size() {
  return fragment_size;
}
void Set_Image_Fragment_Size(int64_t bytes) {
  fragment_size = bytes;
}
bool Image_Default_Multi() {
  return default_multi;
}
void Set_Image_Default_Multi(bool multi) {
  default_multi = multi;
}

std::optional<std::string> Take_MultiImgSize_Switch(std::vector<std::string>& args) {
  return Take_Switch(args, "multiimgsize");
}

bool Apply_MultiImgSize_Switch(const std::string& value) {
  // The value is rounded down to whole 512-byte sectors: "1000" gives 512, and anything under 512
  // gives 0, which is refused.
  const int64_t bytes = Str_To_Int64_Def0(value) / 512 * 512;
  if (bytes <= 0) {
    Show_Message(Format("Invalid image fragment size '%s': it stays %.0n bytes.",
                        {value, static_cast<long long>(fragment_size)}),
                 TMsgDlgType::mtWarning, mbOK);
    // A refused value leaves fragment_size unchanged, and the warning shows the value that stays.
    return false;
  }
  fragment_size = bytes;
  Show_Message(Format("Image fragment size set to %.0n sectors (%.0n bytes). (XR#3105)",
                      {static_cast<long long>(bytes / 512), static_cast<long long>(bytes)}),
               TMsgDlgType::mtInformation, mbOK);
  return true;
}

}  // namespace quarvel
