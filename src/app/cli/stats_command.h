#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

// quarvel-cli stats IMAGE [--from S] [--count N] [--json]: the figures the window shows for a
// selected range — extent, mean entropy, the share of each data-type class and of unreadable
// sectors.
int Run_Stats(std::vector<std::string> args);

}  // namespace quarvel::cli
