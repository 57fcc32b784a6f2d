// The sampling step of the spectral analysis: the cells of one view over a run of consecutive
// sectors become a series of samples, which loses its mean, is shaped by the Hamming window and
// transformed. Periodic structures on the drive (a RAID stripe, a fixed record size) show up as
// strong bins of that spectrum.
//
// The sampler keeps its sample and spectrum arrays between runs: the hover strip samples on
// every mouse move, and once the arrays have reached a length no run allocates again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fft/fft.h"

namespace quarvel {

class TColors;
class TXYList;

// The sample length a run takes for the stored setting SampleRate. A setting below 1 (a text
// that is no number reads as 0) gives the built-in default; one above kMaxSampleLength gives
// that maximum, so a mistyped setting can neither reach the transform as an empty run nor make
// every mouse move allocate gigabytes.
int32_t Effective_Sample_Length(int32_t SampleRate);

// The strength of a bin, sqrt(real^2 + imag^2).
double Bin_Magnitude(const TFFTComplex& Bin);

// The candidate periods of a spectrum of N bins: for k = 8, 16, 24, ... up to N div 2, each k
// that divides N gives the pair (N / k, magnitude of bin k). List is emptied first.
void Spectrum_Candidates(std::span<const TFFTComplex> Spectrum, TXYList& List);

class TSpectrumSampler {
 public:
  static constexpr int32_t kDefaultSampleLength = 512;
  static constexpr int32_t kMaxSampleLength = 1 << 20;

  // Takes N = Effective_Sample_Length(SampleRate) cells of View for the sectors Sec..Sec+N-1
  // through Colors (which computes the ones it has not cached), turns cell c into the sample
  // (c - 1) / 254 (a sector that cannot be read, or lies outside the drive, gives -1/254),
  // removes the mean, applies the window and transforms. Returns the N bins, valid until the
  // next run.
  std::span<const TFFTComplex> Sample(TColors& Colors, int View, int64_t Sec, int32_t SampleRate);

 private:
  std::vector<float> fSamples;
  std::vector<TFFTComplex> fSpectrum;
  // The window's weights for the length of the last run.
  std::vector<float> fWindow;
};

}  // namespace quarvel
