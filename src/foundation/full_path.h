// A path as messages show it: absolute and without "." and ".." parts.
#pragma once

#include <string>

namespace quarvel {

// Path made absolute against the working folder and normalised lexically (links are not
// resolved); Path itself when the working folder cannot be had.
std::string Full_Path(const std::string& Path);

}  // namespace quarvel
