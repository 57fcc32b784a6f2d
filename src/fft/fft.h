// The transform engine: an unscaled forward discrete Fourier transform of real or complex
// single-precision samples, and the cosine-sum window.
#pragma once

#include <cstddef>
#include <span>

namespace quarvel {

struct TFFTComplex {
  float real;
  float imag;
};

// Fills spectrum[0..N-1] with the unscaled forward transform of the N = values.size() samples,
// X[k] = sum_j x[j] exp(-2*pi*i*j*k/N), X[N-k] being exactly the conjugate of X[k]; bins past N
// are left alone. Fails an assertion when the spectrum holds fewer than N bins. Tables and work
// arrays are kept per thread and length, so repeating a length does not allocate.
void Real_FFT(std::span<const float> values, std::span<TFFTComplex> spectrum);

// Transforms the n complex values real[i*stride] + i*imag[i*stride] in place (unscaled,
// forward); n <= 1 leaves them alone.
void Complex_FFT(float* real, float* imag, std::ptrdiff_t stride, int n);

struct TWindowGains {
  double Coherent;  // a[0]
  double Power;     // a[0]^2 + (sum of a[m]^2 for m >= 1) / 2
};

// Multiplies the samples in place by the cosine-sum window with the given coefficients a:
// w(i) = sum_m a[m] cos(m*theta_i), theta_i = 2*pi*(i - (N-1)/2)/N.
TWindowGains Apply_Cosine_Window(std::span<float> values, std::span<const double> coefficients);

// Restricts the engine to its portable code even where the processor offers a faster path, so
// that tests can cover both on one machine; false restores the automatic choice.
void Use_Portable_FFT_Kernels(bool portable);

}  // namespace quarvel
