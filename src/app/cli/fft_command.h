#pragma once

#include <string>
#include <vector>

namespace quarvel::cli {

// quarvel-cli fft IMAGE SECTOR --view V [--samples N] [--json] [--all]: the candidate periods
// of the spectrum of the run of N sectors from SECTOR in view V, strongest first, as the
// window's hover strip ranks them; with --all also the magnitude of every bin from 0 to N div 2.
int Run_FFT(std::vector<std::string> args);

}  // namespace quarvel::cli
