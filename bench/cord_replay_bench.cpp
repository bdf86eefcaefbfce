// Abseil's absl::Cord, each insertion a new Cord of the part before the position, the text and
// the part after it, the previous Cord alive until the new one is built.
#include <benchmark/benchmark.h>

#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"

namespace {

void BM_CordReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCord(patches); });
}

}  // namespace

BENCHMARK(BM_CordReplay)->Unit(benchmark::kMicrosecond);
