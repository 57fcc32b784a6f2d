// The per-sector dominant-frequency statistic costs one 512-point real transform per sector and
// the hover strip one 1536-point transform per mouse move; FFTW's single-precision real-input
// plan is the yardstick.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fft/fft.h"

namespace {

std::vector<float> Samples(std::size_t n) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  std::vector<float> x(n);
  for (float& v : x) v = value(random);
  return x;
}

class TFftwPlan {
 public:
  explicit TFftwPlan(int n)
      : fIn(fftwf_alloc_real(static_cast<std::size_t>(n))),
        fOut(fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1))),
        fPlan(fftwf_plan_dft_r2c_1d(n, fIn, fOut, FFTW_MEASURE)) {
    const std::vector<float> x = Samples(static_cast<std::size_t>(n));
    std::copy(x.begin(), x.end(), fIn);  // after planning: FFTW_MEASURE overwrites the input
  }
  ~TFftwPlan() {
    fftwf_destroy_plan(fPlan);
    fftwf_free(fOut);
    fftwf_free(fIn);
  }
  void Execute() {
    fftwf_execute(fPlan);
    benchmark::DoNotOptimize(fOut);
    benchmark::ClobberMemory();
  }

 private:
  float* fIn;
  fftwf_complex* fOut;
  fftwf_plan fPlan;
};

double Thread_Ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// CPU nanoseconds per call of f, so that time the thread spends descheduled on a busy machine
// does not count.
template <class F>
double Ns_Per_Call(F f) {
  constexpr int kCalls = 20000;
  const double start = Thread_Ns();
  for (int i = 0; i < kCalls; ++i) f();
  return (Thread_Ns() - start) / kCalls;
}

void BM_Real_FFT(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> x = Samples(n);
  std::vector<quarvel::TFFTComplex> spectrum(n);
  auto run = [&] {
    quarvel::Real_FFT(x, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  };
  for (auto _ : state) run();
  // The same machine state for both: the ratio to FFTW as a counter of this run.
  TFftwPlan fftw(static_cast<int>(n));
  double ours = 1e300, theirs = 1e300;
  for (int round = 0; round < 9; ++round) {
    ours = std::min(ours, Ns_Per_Call(run));
    theirs = std::min(theirs, Ns_Per_Call([&] { fftw.Execute(); }));
  }
  state.counters["ns_ours"] = ours;
  state.counters["ns_fftw"] = theirs;
  state.counters["ratio_to_fftw"] = ours / theirs;
}
BENCHMARK(BM_Real_FFT)->Arg(512)->Arg(1536);

// The same on the code for processors without AVX2, for comparison.
void BM_Real_FFT_Portable(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> x = Samples(n);
  std::vector<quarvel::TFFTComplex> spectrum(n);
  quarvel::Use_Portable_FFT_Kernels(true);
  for (auto _ : state) {
    quarvel::Real_FFT(x, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
  quarvel::Use_Portable_FFT_Kernels(false);
}
BENCHMARK(BM_Real_FFT_Portable)->Arg(512);

void BM_FFTW_r2c(benchmark::State& state) {
  TFftwPlan fftw(static_cast<int>(state.range(0)));
  for (auto _ : state) fftw.Execute();
}
BENCHMARK(BM_FFTW_r2c)->Arg(512)->Arg(1536);

void BM_Complex_FFT(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<float> re = Samples(n), im = Samples(n);
  for (auto _ : state) {
    quarvel::Complex_FFT(re.data(), im.data(), 1, static_cast<int>(n));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Complex_FFT)->Arg(256)->Arg(768);

void BM_Hamming_Window(benchmark::State& state) {
  const double hamming[] = {0.54, 0.46};
  std::vector<float> x = Samples(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    quarvel::Apply_Cosine_Window(x, hamming);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Hamming_Window)->Arg(1536);

}  // namespace
