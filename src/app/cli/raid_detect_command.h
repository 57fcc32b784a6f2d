// quarvel-cli raid-detect: finds the geometry of a RAID set from its members, lists the ranked
// candidates with their evidence and writes the best as a virtual image document.
#pragma once

#include <string>
#include <vector>

#include "app/cli/console_interaction.h"

namespace quarvel::cli {

int Run_Raid_Detect(std::vector<std::string> args, TConsoleInteraction& console);

}  // namespace quarvel::cli
