// How every benchmark of this binary times a structure: one whole replay of the selected trace
// per iteration, the replay's result (and so its teardown) inside the timed loop, and two
// counters beside the time: the patches replayed ("items") and "allocs_per_replay", the heap
// allocations one replay makes.
#pragma once

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/allocation_count.h"
#include "bench/bench_trace.h"

// `replay(patches)` replays the patches into a new structure and returns it. A replay that
// throws std::out_of_range (a peer given a position outside its text) ends the benchmark as
// skipped with that message.
template <class Replay>
void runReplays(benchmark::State& state, Replay&& replay) {
  const std::span<const FilePatch> patches = benchPatches();
  const std::uint64_t before = allocationsSoFar();
  try {
    for (auto _ : state) {
      auto result = replay(patches);
      benchmark::DoNotOptimize(result);
      benchmark::ClobberMemory();
    }
  } catch (const std::out_of_range& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["allocs_per_replay"] = benchmark::Counter(
      static_cast<double>(allocationsSoFar() - before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(patches.size()));
}
