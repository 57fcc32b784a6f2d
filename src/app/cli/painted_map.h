// The map as the window would show it on a paint box of a given size: the options every map
// command takes (--view, --width, --height, --scale, --row or --miniature, --yes) and the map
// handler painted over an off-screen surface with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/offscreen_map_surface.h"
#include "engine/pb_hdl.h"

namespace quarvel {
class TLowLevelDrive;
}

namespace quarvel::cli {

class TConsoleInteraction;

struct TMapOptions {
  int View = 0;
  int Width = 0;
  int Height = 0;
  int Scale = 1;
  int64_t Row = 0;
  bool Miniature = false;
};

// Takes --view V (0 to 4) out of args; TUsageError when it is missing or out of range.
int Take_View(std::vector<std::string>& args);

// Takes the map options out of args (and --yes into console); TUsageError when one is missing
// or out of range.
TMapOptions Take_Map_Options(std::vector<std::string>& args, TConsoleInteraction& console);

class TPaintedMap {
 public:
  explicit TPaintedMap(const TMapOptions& Options);
  TPaintedMap(const TPaintedMap&) = delete;
  TPaintedMap& operator=(const TPaintedMap&) = delete;

  // Shows Drive (not owned) and paints it, scrolled to the row or as a miniature; false when
  // the question of a drive larger than 2 TB was declined.
  bool Paint(TLowLevelDrive& Drive);

  TOffscreenMapSurface Surface;
  TPbHdl Map;

 private:
  TMapOptions fOptions;
};

}  // namespace quarvel::cli
