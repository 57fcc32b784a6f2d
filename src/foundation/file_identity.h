// What a name stands for in the file system: whether it names something that exists, and
// whether two names reach the same file. Names are compared as this platform does: letter case
// matters, and two spellings (a link, "..", a relative path) of one file are the same file.
#pragma once

#include <string>

namespace quarvel {

// The name reaches something that exists and is not a folder (a file, a device, a FIFO): such
// a name is always taken literally, never as a pattern or a drive descriptor.
bool Names_Existing_File(const std::string& Path);

// Both names reach the same file: the same device and inode when both exist, else the same
// canonical path.
bool Same_File(const std::string& A, const std::string& B);

}  // namespace quarvel
