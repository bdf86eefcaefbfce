// The baseline: one whole replay of the trace into a plain std::string, inserting at position.
#include <benchmark/benchmark.h>

#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"

namespace {

void BM_StringReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayString(patches); });
}

}  // namespace

BENCHMARK(BM_StringReplay)->Unit(benchmark::kMicrosecond);
