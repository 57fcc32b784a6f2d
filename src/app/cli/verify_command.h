// quarvel-cli verify: recomputes the hashes of an E01 image's media and compares them with the
// ones stored at acquisition.
#pragma once

#include <string>
#include <vector>

#include "app/cli/console_interaction.h"

namespace quarvel::cli {

// Exit status 0 when every stored hash (MD5, and SHA1 when stored) matches the media, 1 when one
// differs, the image holds no stored MD5, is no E01 image or cannot be read to its end; 130
// when Ctrl-C stopped it. Progress goes to stderr, the hashes to stdout.
int Run_Verify(std::vector<std::string> args, TConsoleInteraction& console);

}  // namespace quarvel::cli
