// The map handler's spectral analysis: the run of sectors from a given one, sampled in the
// current view through the data source.
#include <memory>

#include "engine/colors.h"
#include "engine/pb_hdl.h"
#include "engine/spectrum_view.h"
#include "engine/xy_list.h"
#include "foundation/program_options.h"

namespace quarvel {

std::unique_ptr<TXYList> TPbHdl::FFT_This(bool WithChart, int64_t Sec) {
  if (!Colors) return nullptr;
  if (WithChart) {
    const auto spectrum = fSampler.Sample(*Colors, fView, Sec, Program_Options().SampleRate);
    if (fSpectrumView) fSpectrumView->Show_Spectrum(spectrum, Sec);
    return nullptr;
  }
  auto list = std::make_unique<TXYList>();
  FFT_Candidates(Sec, *list);
  return list;
}

bool TPbHdl::FFT_Candidates(int64_t Sec, TXYList& List) {
  List.Reset();
  if (!Colors) return false;
  Spectrum_Candidates(fSampler.Sample(*Colors, fView, Sec, Program_Options().SampleRate), List);
  return true;
}

}  // namespace quarvel
