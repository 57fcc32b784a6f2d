/*
 * Implements stats. It opens the image, clips the requested range to the drive, computes the
 * selection figures over it and prints them as text or as one JSON object. An empty range is
 * reported on stderr and ends with status 1, as does a failed write to stdout.
 */
#include "app/cli/stats_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "engine/selection_stats.h"

namespace quarvel::cli {

namespace {

// Each class in kStatsClasses is keyed by its hover text. The "other" entry appears only when some
// sectors fall outside those classes.
nlohmann::ordered_json Stats_Json(const TSelectionStats& s) {
  nlohmann::ordered_json classes = nlohmann::ordered_json::object();
  for (DataTypeClass k : kStatsClasses)
    classes[std::string(kDataTypeHoverTexts[k])] = {{"sectors", s.Classes[k]},
                                                    {"share", s.Share(s.Classes[k])}};
  if (s.Other > 0) classes["other"] = {{"sectors", s.Other}, {"share", s.Share(s.Other)}};
  // The byte count assumes 512-byte sectors, so 100 sectors give 51200 bytes.
  return {{"first", s.First},
          {"last", s.Last},
          {"sectors", s.Sectors()},
          {"bytes", s.Sectors() * 512},
          {"mean_entropy", s.MeanEntropy},
          {"readable", s.Readable},
          {"classes", classes},
          {"unreadable", {{"sectors", s.Unreadable}, {"share", s.Share(s.Unreadable)}}}};
}

}  // namespace

int Run_Stats(std::vector<std::string> args) {
  const int64_t from = Take_Count_Option(args, "--from").value_or(0);
  const auto count = Take_Count_Option(args, "--count");
  const bool json = Take_Flag(args, "--json");
  const std::string image = Take_Image(args, "stats");

  const TDriveTarget target = Open_Drive_Target(image);
  if (target.Drive == nullptr) return 1;
  const auto [start, end] = Clip_Sector_Range(from, count, target.Drive->Total_Sectors());
  // A range starting beyond the drive, or with a count of 0, leaves start at or beyond end.
  if (start >= end) {
    std::fprintf(stderr, "quarvel-cli: the range holds no sector of '%s' (%lld sectors)\n",
                 image.c_str(), static_cast<long long>(target.Drive->Total_Sectors()));
    return 1;
  }
  TColors colors(target.Drive, kViewCount);
  // end is exclusive, but Selection_Stats takes its last sector inclusive: start 0 and end 100
  // cover sectors 0 to 99.
  const TSelectionStats stats = Selection_Stats(colors, start, end - 1);
  const std::string text = json ? Stats_Json(stats).dump(2) + "\n" : Selection_Stats_Text(stats);
  // fputs returns a negative value on error; the flush catches errors in output that was still
  // buffered, and errno holds the reason for either.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace quarvel::cli
