/*
 * Turns the map options of a command line into a TMapOptions and paints a drive with them onto an
 * off-screen surface. Take_View and Take_Map_Options remove their options from args and throw
 * TUsageError on a missing or out-of-range value. TPaintedMap owns the surface and the map handler
 * drawn on it. Paint configures the handler, attaches the drive, and then switches to a miniature
 * or scrolls to the requested row.
 */
#include "app/cli/painted_map.h"

#include <algorithm>

#include "app/cli/cli_args.h"
#include "app/cli/console_interaction.h"
#include "engine/sector_statistics.h"

namespace quarvel::cli {

namespace {

// Upper bound shared by --width, --height and --scale; it also fits in the int fields the values
// are cast to.
constexpr int64_t kMaxPixels = 65536;

}  // namespace

int Take_View(std::vector<std::string>& args) {
  const auto view = Take_Count_Option(args, "--view");
  if (!view) throw TUsageError{"--view is required"};
  if (*view >= kViewCount) throw TUsageError{"--view must be 0 to 4"};
  return static_cast<int>(*view);
}

TMapOptions Take_Map_Options(std::vector<std::string>& args, TConsoleInteraction& console) {
  TMapOptions options;
  options.View = Take_View(args);
  const auto width = Take_Count_Option(args, "--width");
  const auto height = Take_Count_Option(args, "--height");
  // Both sizes must lie within 1 to 65536, so a width of 0 or 70000 is refused.
  if (!width || !height || *width < 1 || *height < 1 || *width > kMaxPixels || *height > kMaxPixels)
    throw TUsageError{"--width and --height (1 to 65536 pixels) are required"};
  options.Width = static_cast<int>(*width);
  options.Height = static_cast<int>(*height);
  const int64_t scale = Take_Count_Option(args, "--scale").value_or(1);
  if (scale < 1 || scale > kMaxPixels) throw TUsageError{"--scale must be 1 to 65536"};
  options.Scale = static_cast<int>(scale);
  const auto row = Take_Count_Option(args, "--row");
  // An absent --row leaves Row at 0, and Paint then does no scrolling.
  options.Row = row.value_or(0);
  options.Miniature = Take_Flag(args, "--miniature");
  // This tests whether --row was given, not its value, so even "--row 0 --miniature" is refused.
  if (row && options.Miniature)
    throw TUsageError{"--row and --miniature exclude each other: a miniature shows every row"};
  console.Set_Answer_Yes(Take_Flag(args, "--yes"));
  return options;
}

// Surface is declared before Map, so it is fully constructed when Map is bound to it.
TPaintedMap::TPaintedMap(const TMapOptions& Options)
    : Surface(Options.Width, Options.Height), Map(Surface), fOptions(Options) {}

bool TPaintedMap::Paint(TLowLevelDrive& Drive) {
  // Set up as the window would be before its drive is shown, so the drive is painted once.
  Map.Begin_Update();
  Map.Set_Scale(fOptions.Scale);
  Map.Set_View(fOptions.View);
  Map.End_Update();
  // When Set_Drive declines, nothing has been scrolled or switched, and the caller gets false.
  if (!Map.Set_Drive(&Drive)) return false;
  if (fOptions.Miniature) {
    Map.Switch_To_Snapshot();
  } else if (fOptions.Row > 0) {
    // The row is capped at the surface's scroll maximum: row 5000 with a maximum of 1200 scrolls
    // to 1200.
    Surface.Set_Scroll_Position(std::min(fOptions.Row, Surface.Scroll_Max()));
    // A repaint is needed because the drive was painted at the top when it was set.
    Map.Repaint();
  }
  return true;
}

}  // namespace quarvel::cli
