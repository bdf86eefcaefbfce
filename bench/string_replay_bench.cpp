// The baseline: one whole replay of the trace into a plain std::string, inserting at position;
// and the same keeping a copy of the text every StringVersionsEvery insertions.
#include <benchmark/benchmark.h>

#include "bench/kept_versions.h"
#include "bench/peer_replays.h"
#include "bench/replay_benchmark.h"
#include "bench/versions_benchmark.h"

namespace {

void BM_StringReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) { return replayString(patches); });
}

void BM_StringVersions(benchmark::State& state) {
  static std::optional<VersionsFigures> figures;
  runVersions(
      state, "BM_StringVersions", figures, [](auto patches) { return keepStringVersions(patches); },
      [](auto patches, const std::vector<std::string>& versions) {
        return changedText(patches, versions, StringVersionsEvery,
                           [](const std::string& s) -> const std::string& { return s; });
      });
}

}  // namespace

BENCHMARK(BM_StringReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringVersions)->Unit(benchmark::kMillisecond);
