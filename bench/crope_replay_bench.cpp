// The library rope of GNU libstdc++ (__gnu_cxx::crope) in the benchmark's three modes: changed
// in place by its own insert; persistent, each insertion made on a copy that shares the previous
// version, which stays alive until the insertion is done; and keeping every version.
#include <benchmark/benchmark.h>

#include "bench/kept_versions.h"
#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"
#include "bench/versions_benchmark.h"

namespace {

void BM_CropeReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCrope(patches); });
}

void BM_CropePersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCropePersistent(patches); });
}

void BM_CropeVersions(benchmark::State& state) {
  static std::optional<VersionsFigures> figures;
  runVersions(
      state, "BM_CropeVersions", figures, [](auto patches) { return keepCropeVersions(patches); },
      [](auto patches, const std::vector<__gnu_cxx::crope>& versions) {
        return changedText(patches, versions, 1,
                           [](const __gnu_cxx::crope& r) { return textOf(r); });
      });
}

}  // namespace

BENCHMARK(BM_CropeReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CropePersistentReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CropeVersions)->Unit(benchmark::kMillisecond);
