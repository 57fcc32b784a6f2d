/*
 * Computes the spectrum of a run of sectors in one view and prints its ranked candidate periods,
 * as text or JSON. Run_FFT checks the options and the SECTOR argument, then opens the drive
 * through Open_Drive_Target. It feeds the drive's cells through TColors to TSpectrumSampler and
 * ranks the candidates by magnitude. It then renders them with Text_Of or Json_Of. Failed reads do
 * not stop the output, but they turn the exit status into 1 after it is written.
 */
#include "app/cli/fft_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "engine/spectrum_sampler.h"
#include "engine/xy_list.h"

namespace quarvel::cli {

namespace {

// Nine significant digits: a single-precision value read back is the value printed.
std::string Number(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", Value);
  return text;
}

// Each candidate row is X as the period and Y as the magnitude, in the order the caller sorted
// them, strongest first.
std::string Text_Of(const TXYList& Candidates, std::span<const TFFTComplex> Spectrum, bool All) {
  std::string text = "# period magnitude\n";
  for (int i = 0; i < Candidates.Count(); ++i)
    text += Number(Candidates.X(i)) + " " + Number(Candidates.Y(i)) + "\n";
  if (All) {
    text += "\n# bin magnitude\n";
    // Bins 0 to size div 2 inclusive are the non-redundant half of the spectrum; 256 samples give
    // bins 0 to 128, so 129 lines.
    for (size_t k = 0; k <= Spectrum.size() / 2; ++k)
      text += std::to_string(k) + " " + Number(Bin_Magnitude(Spectrum[k])) + "\n";
  }
  return text;
}

std::string Json_Of(int64_t Sector, int View, const TXYList& Candidates,
                    std::span<const TFFTComplex> Spectrum, bool All) {
  // The ordered JSON type keeps the keys in insertion order, so sector, view, samples and
  // candidates appear as written; dump(2) indents by two spaces.
  nlohmann::ordered_json out;
  out["sector"] = Sector;
  out["view"] = View;
  // The sample count is the length of the spectrum returned, not the --samples value.
  out["samples"] = Spectrum.size();
  out["candidates"] = nlohmann::ordered_json::array();
  for (int i = 0; i < Candidates.Count(); ++i)
    out["candidates"].push_back({{"period", Candidates.X(i)}, {"magnitude", Candidates.Y(i)}});
  if (All) {
    auto& magnitudes = out["magnitudes"] = nlohmann::ordered_json::array();
    for (size_t k = 0; k <= Spectrum.size() / 2; ++k)
      magnitudes.push_back(Bin_Magnitude(Spectrum[k]));
  }
  return out.dump(2) + "\n";
}

}  // namespace

int Run_FFT(std::vector<std::string> args) {
  const int view = Take_View(args, "--view");
  const auto samples = Take_Count_Option(args, "--samples");
  // A bound checked here reaches the sampler only after the int32 cast below, which is why the
  // maximum is enforced before any drive is opened.
  if (samples && (*samples < 1 || *samples > TSpectrumSampler::kMaxSampleLength))
    throw TUsageError{"--samples must be 1 to " +
                      std::to_string(TSpectrumSampler::kMaxSampleLength)};
  const bool json = Take_Flag(args, "--json");
  const bool all = Take_Flag(args, "--all");
  // Every option must already be taken out of args, or it would be counted as a positional
  // argument or rejected here.
  Reject_Unknown_Options(args);
  if (args.size() != 2) throw TUsageError{"fft expects IMAGE and SECTOR"};
  const auto sector = Parse_Count(args[1]);
  if (!sector) throw TUsageError{"SECTOR must be a whole number, not '" + args[1] + "'"};

  const TDriveTarget target = Open_Drive_Target(args[0]);
  if (target.Drive == nullptr) return 1;  // the reason is on stderr
  TLowLevelDrive& drive = *target.Drive;
  const int64_t total = drive.Total_Sectors();
  // The drive has at least one sector here, since Open_Drive_Target returns no drive for an empty
  // one, so total - 1 is never negative.
  if (*sector >= total) {
    std::fprintf(stderr, "quarvel-cli: sector %lld lies past the last sector %lld of '%s'\n",
                 static_cast<long long>(*sector), static_cast<long long>(total - 1),
                 args[0].c_str());
    return 1;
  }

  // The same steps as the window: cells through a data source, sampled and transformed, the
  // candidates ranked as the hover strip ranks them. A run that passes the end of the drive
  // counts the sectors beyond as unreadable, as it does there.
  TColors colors(&drive, kViewCount);
  TSpectrumSampler sampler;
  const auto spectrum = sampler.Sample(
      colors, view, *sector,
      static_cast<int32_t>(samples.value_or(TSpectrumSampler::kDefaultSampleLength)));
  TXYList candidates;
  Spectrum_Candidates(spectrum, candidates);
  candidates.Sort_By_Y_Descending();

  // The text is built whole before writing, so a failure of the output shows at the flush below.
  const std::string text =
      json ? Json_Of(*sector, view, candidates, spectrum, all) : Text_Of(candidates, spectrum, all);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  // The report comes after the output so that the spectrum is still printed, with unreadable
  // sectors sampled as the window samples them, but the exit status marks it as incomplete.
  if (drive.Get_BadReadWriteAttempts() > 0) {
    std::fprintf(stderr,
                 "quarvel-cli: %lld reads of '%s' failed; their sectors were sampled as "
                 "unreadable\n",
                 static_cast<long long>(drive.Get_BadReadWriteAttempts()), args[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace quarvel::cli
