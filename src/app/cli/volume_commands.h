// The commands that describe what a drive holds: its details, its partition table, its FAT and
// NTFS volumes, and the volume and region of one sector.
#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

int Run_Info(std::vector<std::string> args);
int Run_Partitions(std::vector<std::string> args);
int Run_Volumes(std::vector<std::string> args);
int Run_Region(std::vector<std::string> args);

}  // namespace quarvel::cli
