#include "image/image_settings.h"

#include <cctype>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

int64_t fragment_size = kDefaultFragmentSize;
bool default_multi = true;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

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
  static const std::string kName = "multiimgsize";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    size_t prefix = 0;
    if (arg.starts_with("--")) {
      prefix = 2;
    } else if (arg.starts_with("-") || arg.starts_with("/")) {
      prefix = 1;
    } else {
      continue;
    }
    if (Lower(arg.substr(prefix, kName.size())) != kName) continue;
    const std::string rest = arg.substr(prefix + kName.size());
    const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
    if (rest.empty()) {
      std::string value;
      if (i + 1 < args.size()) {
        value = args[i + 1];
        args.erase(at, at + 2);
      } else {
        args.erase(at);
      }
      return value;
    }
    if (rest[0] != ':' && rest[0] != '=') continue;  // another switch that starts alike
    std::string value = rest.substr(1);
    args.erase(at);
    return value;
  }
  return std::nullopt;
}

bool Apply_MultiImgSize_Switch(const std::string& value) {
  const int64_t bytes = Str_To_Int64_Def0(value) / 512 * 512;
  if (bytes <= 0) {
    Show_Message(Format("Invalid image fragment size '%s': it stays %.0n bytes.",
                        {value, static_cast<long long>(fragment_size)}),
                 TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  fragment_size = bytes;
  Show_Message(Format("Image fragment size set to %.0n sectors (%.0n bytes). (XR#3105)",
                      {static_cast<long long>(bytes / 512), static_cast<long long>(bytes)}),
               TMsgDlgType::mtInformation, mbOK);
  return true;
}

}  // namespace quarvel
