#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

// quarvel-cli cells FILE [--from N] [--count N]: one line per 512-byte sector with the sector
// number and the cells of views 0 to 4.
int Run_Cells(std::vector<std::string> args);

}  // namespace quarvel::cli
