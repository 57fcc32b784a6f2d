// TList64 keeps sector numbers in 32-bit slots; these show what sorting, searching and
// de-duplicating cost with and without values in the side array.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/list64.h"

namespace {

// The program-wide generator's recurrence, so runs are repeatable.
uint32_t Next(uint32_t& s) {
  // Assigns the new state and returns it, so each call moves s on by one step.
  return s = s * 134775813u + 1u;
}

quarvel::TList64 Make_List(int count, int side_percent) {
  quarvel::TList64 list;
  uint32_t s = 1;
  for (int i = 0; i < count; ++i) {
    // The modulus keeps sectors below 2^31, and the second draw from the same generator decides
    // the entry's form.
    const int64_t sector = Next(s) % 0x80000000u;
    // An entry drawn below side_percent is stored as -sector - 1, so sector 5 becomes -6;
    // side_percent 0 gives only non-negative entries and 100 only negative ones.
    list.Add(static_cast<int>(Next(s) % 100) < side_percent ? -sector - 1 : sector);
  }
  return list;
}

void BM_Sort_By_Int64(benchmark::State& state) {
  const quarvel::TList64 source =
      Make_List(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // The clone is left out of the timing, and each iteration sorts a fresh unsorted copy rather
    // than already sorted data.
    state.PauseTiming();
    auto list = source.GetClone();
    state.ResumeTiming();
    list->Sort_By_Int64();
    benchmark::DoNotOptimize(list->Get(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sort_By_Int64)->Args({1 << 20, 0})->Args({1 << 20, 10})->Args({1 << 20, 100});

void BM_FindFirstInt64(benchmark::State& state) {
  quarvel::TList64 list = Make_List(1 << 20, static_cast<int>(state.range(0)));
  list.Sort_By_Int64();
  uint32_t s = 7;
  for (auto _ : state) {
    int idx = 0;
    benchmark::DoNotOptimize(list.FindFirstInt64(Next(s) % 0x80000000u, idx));
    benchmark::DoNotOptimize(idx);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFirstInt64)->Arg(0)->Arg(10);

void BM_Remove_Duplicates(benchmark::State& state) {
  quarvel::TList64 source = Make_List(1 << 20, 10);
  // Appending the list to itself doubles it to 2^21 entries, so every value appears at least twice
  // before de-duplicating.
  source.AppendFrom(source);
  source.Sort_By_Int64();
  for (auto _ : state) {
    state.PauseTiming();
    auto list = source.GetClone();
    state.ResumeTiming();
    list->Remove_Duplicates();
    benchmark::DoNotOptimize(list->Count());
  }
  // Counts the 2^21 entries fed in, not those left after removal.
  state.SetItemsProcessed(state.iterations() * source.Count());
}
BENCHMARK(BM_Remove_Duplicates);

}  // namespace
