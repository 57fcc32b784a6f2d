#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {
class TLowLevelDrive;
}

namespace quarvel::cli {

// quarvel-cli dump IMAGE SECTOR [--count N]: the sectors in the layout of the viewer's
// hexadecimal tab, a row of 16 bytes per line.
int Run_Dump(std::vector<std::string> args);

// The dump of sectors [First, End) of Drive, with the header line first when Header; each
// unreadable sector adds to Unreadable and a line naming it and its error to Errors.
std::string Dump_Text(TLowLevelDrive& Drive, int64_t First, int64_t End, bool Header,
                      int64_t& Unreadable, std::string& Errors);

}  // namespace quarvel::cli
