// Paths shortened to fit a label: "/home/.../images/disk.img".
#pragma once

#include <string>

namespace quarvel {

// Path as it is when it fits MaxWidth pixels in the font; otherwise its last part behind
// ".../", with parts added alternately from the front and from the back while the text still
// fits. The last part is always kept, even when it alone is too wide.
std::string Shorten_Path(const std::string& FontName, int FontSize, const std::string& Path,
                         int MaxWidth);

}  // namespace quarvel
