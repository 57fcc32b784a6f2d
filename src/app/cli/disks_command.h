#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

// quarvel-cli disks [--volumes]: the physical disks the main window lists, one line each with
// descriptor, type, size and model; with --volumes the volumes follow. Disks that could not be
// opened are counted on stderr.
int Run_Disks(std::vector<std::string> args);

}  // namespace quarvel::cli
