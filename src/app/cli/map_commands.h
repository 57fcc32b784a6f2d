#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

class TConsoleInteraction;

// quarvel-cli values IMAGE --view V [--from S] [--count C] [--qvd FILE] [--yes]
int Run_Values(std::vector<std::string> args, TConsoleInteraction& console);
// quarvel-cli analyze IMAGE [--views 0,1,2,3,4] -o FILE.qvd
int Run_Analyze(std::vector<std::string> args, TConsoleInteraction& console);
// quarvel-cli map IMAGE --view V --width W --height H [--scale S] [--row R | --miniature]
//                 [-o OUT.png] [--yes]
int Run_Map(std::vector<std::string> args, TConsoleInteraction& console);

}  // namespace quarvel::cli
