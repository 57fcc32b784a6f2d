// The five settings of a run: where the two external explorers are installed and the three
// settings of the spectral analysis. They are read once at start-up from the settings store
// and written back only when the options dialog is confirmed.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

struct TProgramOptions {
  std::string FathomerFATPath;
  std::string FathomerNTPath;
  // The sample length of the spectral analysis in sectors. Any stored integer is kept as read;
  // users of the value decide what a length below 1 means.
  int32_t SampleRate = 512;
  bool HotFFT = true;
  // Periods of this length or longer are left out of the spectrum summary; the largest 32-bit
  // integer filters nothing.
  int32_t FilterPeriod = 2147483647;
};

// The settings store group the options live in.
inline constexpr const char* kOptionsKey = "Options";

// The settings of this run (start-up defaults until Read_Options runs).
TProgramOptions& Program_Options();

// Resets the settings to their start-up defaults, then takes each stored value that is present
// and not empty: paths as they stand, numbers as decimal integers (a text that is no number
// gives 0; for HotFFT 0 is false and anything else true). Each value is read on its own, so a
// store failure affects only that value.
void Read_Options();

// Writes all five values ("1"/"0" for HotFFT, decimal numbers), each on its own; failures are
// ignored, the settings of the run stay as they are.
void Write_Options();

}  // namespace quarvel
