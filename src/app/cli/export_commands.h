#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

class TConsoleInteraction;

// quarvel-cli export-image IMAGE --view V --width W --height H [--scale S]
//                          [--row R | --miniature] [--yes] -o OUT.png
int Run_Export_Image(std::vector<std::string> args, TConsoleInteraction& console);
// quarvel-cli export-series IMAGE (map options as export-image) -o OUT.txt
int Run_Export_Series(std::vector<std::string> args, TConsoleInteraction& console);
// quarvel-cli export-xor IMAGE (map options as export-image) [--seed S] -o OUT.txt
int Run_Export_Xor(std::vector<std::string> args, TConsoleInteraction& console);

}  // namespace quarvel::cli
