// The naive line-aware baseline: a std::string and a vector of its line-break offsets, the
// offsets after each insertion shifted and the new ones inserted.
#include <benchmark/benchmark.h>

#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"

namespace {

void BM_LineStringReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayLineString(patches); });
}

}  // namespace

BENCHMARK(BM_LineStringReplay)->Unit(benchmark::kMicrosecond);
