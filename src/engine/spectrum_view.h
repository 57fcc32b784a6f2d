// What the map handler hands a finished spectral analysis to: the chart window in the desktop
// program, a recording fake in tests. The handler knows nothing of how it is shown.
#pragma once

#include <cstdint>
#include <span>

#include "fft/fft.h"

namespace quarvel {

class TSpectrumView {
 public:
  virtual ~TSpectrumView() = default;
  // Spectrum holds the N bins of the run of N sectors starting at Sec. The next analysis
  // overwrites them, and one may run whenever queued events run: a view copies the bins before
  // it lets events run.
  virtual void Show_Spectrum(std::span<const TFFTComplex> Spectrum, int64_t Sec) = 0;
};

}  // namespace quarvel
