// The desktop program's command line: the window size switches "width" and "height", the
// fragment size of split images ("multiimgsize"), and image files to open.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvel {

struct TMainCommandLine {
  // "-width:800", "/width 800", "-WIDTH800"; a value that is not a number gives 0.
  std::optional<int> Width;
  std::optional<int> Height;
  std::optional<std::string> MultiImgSize;
  // The plain arguments, in order: image files to open as drives.
  std::vector<std::string> Images;
};

// Args without the program name. Unknown switches are left out.
TMainCommandLine Parse_Main_Command_Line(std::vector<std::string> Args);

}  // namespace quarvel
