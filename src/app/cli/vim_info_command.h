// quarvel-cli vim-info: the schedule a virtual image document builds, without reading sectors.
#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

int Run_Vim_Info(std::vector<std::string> args);

}  // namespace quarvel::cli
