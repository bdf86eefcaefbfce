// Abseil's absl::Cord in the benchmark's three modes: changed in place (the part after the
// position taken off, the text and that part appended); persistent, each insertion a new Cord of
// the part before the position, the text and the part after it, the previous Cord alive until
// the new one is built; and keeping every version.
#include <benchmark/benchmark.h>

#include "bench/kept_versions.h"
#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"
#include "bench/versions_benchmark.h"

namespace {

void BM_CordReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCord(patches); });
}

void BM_CordPersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayCordPersistent(patches); });
}

void BM_CordVersions(benchmark::State& state) {
  static std::optional<VersionsFigures> figures;
  runVersions(
      state, "BM_CordVersions", figures, [](auto patches) { return keepCordVersions(patches); },
      [](auto patches, const std::vector<absl::Cord>& versions) {
        return changedText(patches, versions, 1, [](const absl::Cord& c) { return textOf(c); });
      });
}

}  // namespace

BENCHMARK(BM_CordReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CordPersistentReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CordVersions)->Unit(benchmark::kMillisecond);
