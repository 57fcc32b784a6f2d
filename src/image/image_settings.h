// Program-wide settings of image drives: the size of the fragment files a multi-file image is
// cut into, and whether new image drives look for fragments at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

inline constexpr int64_t kDefaultFragmentSize = 688128000;  // 1,344,000 sectors

int64_t Image_Fragment_Size();
void Set_Image_Fragment_Size(int64_t bytes);
bool Image_Default_Multi();
void Set_Image_Default_Multi(bool multi);

// Takes the "multiimgsize" switch out of a command line: "-" or "/" (also "--"), any letter
// case, the value after ":" or "=" or as the next argument. Returns the value's text, "" when
// the switch has no value, nullopt when the switch is absent.
std::optional<std::string> Take_MultiImgSize_Switch(std::vector<std::string>& args);

// Sets the fragment size from the switch's text: a decimal byte count rounded down to whole
// sectors and confirmed in an information box. A value that is no number or less than one
// sector would cut an image into nothing: it is refused with a warning and the size stays.
// Returns whether the size was set.
bool Apply_MultiImgSize_Switch(const std::string& value);

}  // namespace quarvel
