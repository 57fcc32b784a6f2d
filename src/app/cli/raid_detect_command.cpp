/*
 * Implements raid-detect. It parses the options, opens each member argument, runs TRaidDetector
 * with a progress callback tied to the console, and prints the ranked candidates as text or as
 * JSON. Every member's source files and the member arguments themselves are gathered into the
 * protected set, and the output name is checked against that set before detection starts. When -o
 * is given, the first candidate is written as a virtual image document through a staged output
 * file.
 */
#include "app/cli/raid_detect_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "foundation/full_path.h"
#include "foundation/staged_output_file.h"
#include "raid/raid_detector.h"
#include "raid/raid_vim_writer.h"

namespace quarvel::cli {

namespace {

// Exit status for a run the user interrupted, the same value analyze returns on Ctrl-C.
constexpr int kStatusInterrupted = 130;

// fwrite writes the bytes as they are, so a % in a note or in evidence is never read as a format
// directive.
void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

TRaidLevel Level_Option(const std::optional<std::string>& text) {
  // No --level, or --level auto, leaves the level to the detector; any text other than 0, 1, 5 or
  // 6 throws.
  if (!text || *text == "auto") return TRaidLevel::Auto;
  if (*text == "0") return TRaidLevel::Raid0;
  if (*text == "1") return TRaidLevel::Raid1;
  if (*text == "5") return TRaidLevel::Raid5;
  if (*text == "6") return TRaidLevel::Raid6;
  throw TUsageError{"--level must be auto, 0, 1, 5 or 6"};
}

// The name the document gives a member: a file by its full path, so the document works from
// any folder; a disk or volume descriptor as given.
std::string Member_Name(const std::string& argument) {
  // When stat fails, or the path is not a regular file, the argument is kept exactly as typed.
  struct stat st {};
  return stat(argument.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Full_Path(argument) : argument;
}

nlohmann::ordered_json Candidate_Json(const TRaidCandidate& c) {
  nlohmann::ordered_json disks = nlohmann::ordered_json::array();
  // Member indices are written counting from 1, and a negative index becomes JSON null.
  for (const int d : c.Disks)
    disks.push_back(d < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(d + 1));
  return {{"level", static_cast<int>(c.Level)},
          {"block_sectors", c.BlockSectors},
          {"block_bytes", static_cast<int64_t>(c.BlockSectors) * 512},
          {"members", disks},
          {"rotation", Rotation_Text(c.Rotation)},
          {"start_sector", c.StartSector},
          {"missing", c.Missing},
          {"score", c.Score},
          {"confidence", c.Confidence},
          {"evidence", c.Evidence}};
}

}  // namespace

int Run_Raid_Detect(std::vector<std::string> args, TConsoleInteraction& console) {
  TRaidOptions options;
  if (const auto n = Take_Count_Option(args, "--members"))
    options.MemberCount = static_cast<int>(std::min<int64_t>(*n, 1000));
  options.Level = Level_Option(Take_Option(args, "--level"));
  if (const auto s = Take_Count_Option(args, "--sample")) options.SampleSectors = *s;
  const auto out = Take_Option(args, "-o");
  const bool json = Take_Flag(args, "--json");
  // All known options have been taken by now, so everything left in args is a member.
  Reject_Unknown_Options(args);
  if (args.empty()) throw TUsageError{"raid-detect expects the MEMBER images or disks"};
  // A count of 0 skips this check; a larger count may exceed the members given, so four with three
  // given is accepted and three with four given is refused.
  if (options.MemberCount != 0 && options.MemberCount < static_cast<int>(args.size()))
    throw TUsageError{"--members is smaller than the number of members given"};

  std::vector<TDriveTarget> targets;
  std::vector<TLowLevelDrive*> members;
  std::vector<std::string> names;
  std::vector<std::string> sources;
  for (const std::string& argument : args) {
    targets.push_back(Open_Drive_Target(argument));
    // The command stops at the first member that cannot be opened.
    if (!targets.back().Drive) return 1;
    members.push_back(targets.back().Drive);
    names.push_back(Member_Name(argument));
    for (const std::string& f : targets.back().Drive->Source_Files()) sources.push_back(f);
    // The argument itself is protected as well, so -o cannot name a member.
    sources.push_back(argument);
  }
  // Checked before the work starts, so a refused name costs nothing.
  const TProtectedFiles protected_files(sources);
  if (out) Check_Output_Name(*out, protected_files);

  // Returning false when Escape is down ends detection, which the report then marks as Cancelled.
  options.Progress = [&](const std::string& stage, int percent) {
    if (console.Escape_Down()) return false;
    console.Show_Wait(stage, percent, 100);
    return true;
  };
  const TRaidReport report = TRaidDetector(members, options).Detect();
  // The wait display is hidden before anything is printed, so it does not get mixed into the
  // output.
  console.Hide_Wait();
  if (report.Cancelled) {
    std::fprintf(stderr, "quarvel-cli: raid-detect interrupted\n");
    return kStatusInterrupted;
  }
  if (json) {
    nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
    for (const TRaidCandidate& c : report.Candidates) candidates.push_back(Candidate_Json(c));
    nlohmann::ordered_json doc = {{"consistent", report.Consistent},
                                  {"measured_level", static_cast<int>(report.MeasuredLevel)},
                                  {"sampled_sectors", report.SampledSectors},
                                  {"evidence_sectors", report.EvidenceSectors},
                                  {"notes", report.Notes},
                                  {"candidates", candidates}};
    Print(doc.dump(2) + "\n");
  } else {
    Print("sample: " + std::to_string(report.SampledSectors) +
          " sectors of each member; file-system checks read " +
          std::to_string(report.EvidenceSectors) + " sectors\n");
    for (const std::string& note : report.Notes) Print("note: " + note + "\n");
    for (size_t i = 0; i < report.Candidates.size(); ++i) {
      Print(std::to_string(i + 1) + ". " + report.Candidates[i].Summary() + "\n");
      for (const std::string& line : report.Candidates[i].Evidence) Print("     " + line + "\n");
    }
    if (report.Candidates.empty()) Print("no geometry found\n");
  }
  // An empty list has already been reported above, and it ends with status 1 whether or not -o was
  // given.
  if (report.Candidates.empty()) return 1;
  if (out) {
    const std::string text = Raid_Vim_Text(report.Candidates[0], names);
    TStagedOutputFile file(*out, protected_files);
    file.Write(text.data(), text.size());
    // The text reaches the output name only through Commit.
    file.Commit();
    std::fprintf(
        stderr, "quarvel-cli: the best candidate was written to '%s'%s\n", out->c_str(),
        report.Candidates[0].Confidence < 0.5 ? " (not confirmed by the volume's structures)" : "");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quarvel::cli
