// quarvel-cli convert: copies any drive the program opens into a new raw, IMZ or IMC image.
#pragma once

#include <string>
#include <vector>

#include "app/cli/console_interaction.h"

namespace quarvel::cli {

int Run_Convert(std::vector<std::string> args, TConsoleInteraction& console);

}  // namespace quarvel::cli
