// A plain text file "log" in the current folder for quick diagnostics, independent of the
// program log.
#pragma once

#include <string>

namespace quarvel {

// Appends S as one line to the file "log" in the current folder, creating it when missing.
// A log that cannot be written is skipped: diagnostics must not stop the program.
void Append_To_Log(const std::string& S);

}  // namespace quarvel
