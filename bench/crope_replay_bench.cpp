// The library rope of GNU libstdc++ (__gnu_cxx::crope), each insertion made on a copy that
// shares the previous version, which stays alive until the insertion is done.
#include <benchmark/benchmark.h>

#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"

namespace {

void BM_CropeReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCrope(patches); });
}

}  // namespace

BENCHMARK(BM_CropeReplay)->Unit(benchmark::kMicrosecond);
