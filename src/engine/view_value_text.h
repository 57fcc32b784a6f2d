// What the window's footer says about a sector's cell value in a view.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// View 2: the class band's text ("none", "dir start", ...; empty above every band). The other
// views: the value (Cell - 1) / 254 as "%5.2n", and "n/a" for cell 0, which holds no value (a
// sector not read, or the last sector's difference to a next one that does not exist).
std::string View_Value_Text(int View, uint8_t Cell);

}  // namespace quarvel
