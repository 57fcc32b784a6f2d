#include "engine/spectrum_sampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/colors.h"
#include "engine/xy_list.h"

namespace quarvel {

namespace {

// The Hamming window: 1.0 in the middle of the run, 0.08 at its ends.
constexpr std::array<double, 2> kHamming = {0.54, 0.46};
// Candidate bins are the multiples of this step.
constexpr int32_t kCandidateStep = 8;

}  // namespace

int32_t Effective_Sample_Length(int32_t SampleRate) {
  if (SampleRate < 1) return TSpectrumSampler::kDefaultSampleLength;
  return std::min(SampleRate, TSpectrumSampler::kMaxSampleLength);
}

double Bin_Magnitude(const TFFTComplex& Bin) {
  const double re = Bin.real;
  const double im = Bin.imag;
  return std::sqrt(re * re + im * im);
}

void Spectrum_Candidates(std::span<const TFFTComplex> Spectrum, TXYList& List) {
  List.Reset();
  const auto n = static_cast<int64_t>(Spectrum.size());
  for (int64_t k = kCandidateStep; k <= n / 2; k += kCandidateStep)
    if (n % k == 0)
      List.AddXY(static_cast<double>(n) / static_cast<double>(k),
                 Bin_Magnitude(Spectrum[static_cast<size_t>(k)]));
}

std::span<const TFFTComplex> TSpectrumSampler::Sample(TColors& Colors, int View, int64_t Sec,
                                                      int32_t SampleRate) {
  const int32_t n = Effective_Sample_Length(SampleRate);
  // Shrinking keeps the capacity, so runs of alternating lengths stop allocating as well.
  fSamples.resize(static_cast<size_t>(n));
  fSpectrum.resize(static_cast<size_t>(n));

  // Sector numbers beyond the largest 64-bit one cannot be asked for; they count as unreadable.
  constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
  const int64_t askable = Sec > kLast - (n - 1) ? kLast - Sec + 1 : n;
  constexpr float kUnreadable = -1.0f / 254.0f;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const float sample = i < askable
                             ? (static_cast<float>(Colors.Get_Item(Sec + i, View)) - 1.0f) / 254.0f
                             : kUnreadable;
    fSamples[static_cast<size_t>(i)] = sample;
    sum += sample;
  }
  // The window's weights cost a cosine each: they are taken from the engine once per length
  // and then only multiplied in.
  if (fWindow.size() != static_cast<size_t>(n)) {
    fWindow.assign(static_cast<size_t>(n), 1.0f);
    Apply_Cosine_Window(fWindow, kHamming);
  }
  const double mean = sum / n;
  for (size_t i = 0; i < fSamples.size(); ++i)
    fSamples[i] = static_cast<float>((fSamples[i] - mean) * fWindow[i]);
  Real_FFT(fSamples, fSpectrum);
  return fSpectrum;
}

}  // namespace quarvel
