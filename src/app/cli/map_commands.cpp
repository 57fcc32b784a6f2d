/*
 * Implements three command-line commands: values, analyze and map. Each one takes its options out
 * of args before Take_Image, opens the image with Open_Drive_Target and returns an exit status.
 * values prints the cell value of one view for each sector of a clipped range, first loading a
 * data file when one is given. analyze has the drive evaluated for a set of views by several
 * workers and saves the values, with resume and dry-run paths. map paints the drive through
 * TPaintedMap and then either prints the surface's labels or writes a PNG. Output names are
 * checked against the drive's source files before any long work begins.
 */
#include "app/cli/map_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/cli/cli_args.h"
#include "app/cli/console_interaction.h"
#include "app/cli/drive_target.h"
#include "app/cli/painted_map.h"
#include "engine/colors.h"
#include "engine/offscreen_map_surface.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "foundation/machine_resources.h"
#include "foundation/output_file.h"
#include "foundation/text_format.h"
#include "foundation/text_parse.h"
#include "picture/png_writer.h"

namespace quarvel::cli {

namespace {

// Workers a run may be given: far more than any machine has cores, few enough to start.
constexpr int64_t kMaxJobs = 4096;

// "0,1,2,3,4" as a bit set of views.
uint32_t Parse_Views(const std::string& text) {
  uint32_t views = 0;
  // Tokens are counted from 1 up to Token_Count, so "0,2" yields the tokens "0" and "2".
  for (int i = 1; i <= Token_Count(text, ","); ++i) {
    const auto view = Parse_Count(Token(i, text, ","));
    // A token that is not a count gives an empty optional and is refused, as is any view of
    // kViewCount or more.
    if (!view || *view >= kViewCount)
      throw TUsageError{"--views expects view numbers 0 to 4 separated by commas, not '" + text +
                        "'"};
    // Each view sets its own bit, so "0,2" gives 1 | 4 = 5, and a repeated view such as "1,1" sets
    // the same bit twice.
    views |= 1u << *view;
  }
  return views;
}

}  // namespace

// Returns 1 when the image cannot be opened or stdout cannot be flushed, and 0 otherwise.
int Run_Values(std::vector<std::string> args, TConsoleInteraction& console) {
  const int view = Take_View(args);
  const int64_t from = Take_Count_Option(args, "--from").value_or(0);
  const auto count = Take_Count_Option(args, "--count");
  const auto qvd = Take_Option(args, "--qvd");
  console.Set_Answer_Yes(Take_Flag(args, "--yes"));
  const std::string image = Take_Image(args, "values");

  const TDriveTarget target = Open_Drive_Target(image);
  if (target.Drive == nullptr) return 1;  // the reason is on stderr
  TLowLevelDrive& drive = *target.Drive;
  TColors colors(&drive, kViewCount);
  // The file is loaded before the loop, so the values read below can come from it instead of being
  // computed from the sectors.
  if (qvd) colors.Load_Data(*qvd);

  // The loop covers start up to but not including end, so an empty range prints nothing and still
  // exits 0.
  const auto [start, end] = Clip_Sector_Range(from, count, drive.Total_Sectors());
  for (int64_t sector = start; sector < end; ++sector)
    std::printf("%u\n", unsigned{colors.Get_Item(sector, view)});
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run_Analyze(std::vector<std::string> args, TConsoleInteraction& console) {
  // With no --views the five views 0 to 4 are used, which is the bit set 31.
  const uint32_t views = Parse_Views(Take_Option(args, "--views").value_or("0,1,2,3,4"));
  const auto output = Take_Option(args, "-o");
  if (!output) throw TUsageError{"analyze needs -o FILE.qvd"};
  const auto jobs_option = Take_Count_Option(args, "--jobs");
  // The range is 1 to kMaxJobs, so --jobs 0 is refused and does not mean a default.
  if (jobs_option && (*jobs_option < 1 || *jobs_option > kMaxJobs))
    throw TUsageError{"--jobs must be 1 to " + std::to_string(kMaxJobs)};
  const int jobs = jobs_option ? static_cast<int>(*jobs_option) : Available_Cores();
  const bool resume = Take_Flag(args, "--resume");
  const bool dry_run = Take_Flag(args, "--dry-run");
  console.Set_Answer_Yes(Take_Flag(args, "--yes"));
  const std::string image = Take_Image(args, "analyze");

  const TDriveTarget target = Open_Drive_Target(image);
  if (target.Drive == nullptr) return 1;
  TLowLevelDrive& drive = *target.Drive;
  // A name that will be refused is refused before the whole drive is read, not after.
  Check_Output_Name(*output, TProtectedFiles(drive.Source_Files()));
  TColors colors(&drive, kViewCount);
  // Without --resume, or when the file does not yet exist, the run starts from empty values, and
  // the file is overwritten by the save below.
  if (resume && std::filesystem::exists(*output)) {
    // Only the values of this very drive are taken up: saving the union over another drive's
    // file would destroy that drive's values.
    std::string version;
    std::string stored;
    // This first load only reads the stored version and drive identity, so they can be compared
    // before any value is taken over.
    colors.Get_Cache().Load_Data(*output, true, version, stored);
    if (stored != colors.Drive_Identity()) {
      std::fprintf(stderr,
                   "quarvel-cli: '%s' holds the values of another drive (%s); nothing was "
                   "evaluated\n",
                   output->c_str(), stored.c_str());
      return 1;
    }
    // colors already holds the earlier values when Analyze_Whole_Drive runs.
    colors.Load_Data(*output);
  }
  // A dry run prints its figures and returns before anything is evaluated or written.
  if (dry_run) {
    const int64_t available = Available_Memory_Bytes();
    std::printf("sectors: %s\nworkers: %d\nmemory needed: %s\nmemory available: %s\n",
                Format_Count(colors.Get_ToSector() - colors.Get_FromSector() + 1).c_str(),
                colors.Whole_Drive_Workers(views, jobs),
                Format_Size(4, static_cast<double>(colors.Whole_Drive_Memory(views, jobs))).c_str(),
                available < 0 ? "unknown" : Format_Size(4, static_cast<double>(available)).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!colors.Analyze_Whole_Drive(views, jobs)) {
    std::fprintf(stderr, "quarvel-cli: not started; nothing was written\n");
    return 1;
  }
  // Cancelled or not, what was computed is kept.
  colors.Save_Data(*output);
  if (console.Interrupted()) {
    std::fprintf(stderr, "quarvel-cli: cancelled; the values computed so far are in '%s'\n",
                 output->c_str());
    // 130 is the usual shell status for a run stopped by Ctrl-C (128 plus SIGINT's number 2).
    return 130;
  }
  return 0;
}

int Run_Map(std::vector<std::string> args, TConsoleInteraction& console) {
  const TMapOptions options = Take_Map_Options(args, console);
  const auto output = Take_Option(args, "-o");
  const std::string image = Take_Image(args, "map");

  const TDriveTarget target = Open_Drive_Target(image);
  if (target.Drive == nullptr) return 1;
  TLowLevelDrive& drive = *target.Drive;
  // The same protected set is used both for the name check and for the PNG write.
  const TProtectedFiles shown(drive.Source_Files());
  // The name is checked before painting, so a refused name costs no drawing.
  if (output) Check_Output_Name(*output, shown);
  TPaintedMap painted(options);
  if (!painted.Paint(drive)) return 1;  // the 2 TB question was declined

  // Without -o the command prints the clipping, pixels-per-sector and snapshot-delta labels, one
  // per line.
  if (!output) {
    const TOffscreenMapSurface& surface = painted.Surface;
    std::printf("%s\n%s\n%s\n", surface.Label(TMapLabel::Clipping).c_str(),
                surface.Label(TMapLabel::PixSec).c_str(),
                surface.Label(TMapLabel::SnapshotDelta).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  Write_Png(Raster_Image(painted.Map.Get_BitMap()), *output, shown);
  return 0;
}

}  // namespace quarvel::cli
