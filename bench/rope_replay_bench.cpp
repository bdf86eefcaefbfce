// The line rope in the benchmark's three modes, one whole replay of the trace per iteration,
// the rope starting empty and released at the end of each:
// - handed over, as the program inserts: each insertion turns the rope into its successor;
// - persistent: each insertion makes a new rope beside the previous one, which is dropped once
//   the new one is made;
// - keeping every version, each made from the one before and all of them kept to the end.
#include <benchmark/benchmark.h>

#include "bench/kept_versions.h"
#include "bench/replay_benchmark.h"
#include "bench/versions_benchmark.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tools/rope_stats.h"
#include "trace/replay_loop.h"

namespace {

void BM_LineRopeReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    LineRope rope;
    replayTrace(rope, patches,
                [](LineRope&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  return insert(std::move(current), text, textBreaks, position);
                });
    return rope;
  });
}

void BM_LineRopePersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    LineRope rope;
    replayTrace(rope, patches,
                [](LineRope&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  // The previous version lives until the new one replaces it.
                  const LineRope& previous = current;
                  return insert(previous, text, textBreaks, position);
                });
    return rope;
  });
}

LineRope handedOver(LineRope&& rope, const FilePatch& patch) {
  return insert(std::move(rope), patch.text(), lineBreaksOf(patch.text()), patch.position);
}

void BM_LineRopeVersions(benchmark::State& state) {
  static std::optional<VersionsFigures> figures;
  runVersions(
      state, "BM_LineRopeVersions", figures,
      [](auto patches) {
        return keepEveryVersion(LineRope(), patches,
                                [](const LineRope& previous, const FilePatch& patch) {
                                  return insert(previous, patch.text(),
                                                lineBreaksOf(patch.text()), patch.position);
                                });
      },
      [](auto patches, const std::vector<LineRope>& versions) {
        std::optional<std::string> changed =
            changedText(patches, versions, 1, [](const LineRope& r) { return ropeText(r); });
        if (!changed)
          changed = changedFingerprint(patches, versions, LineRope(), handedOver,
                                       [](const LineRope& r) { return leavesSha256(r); });
        return changed;
      });
}

}  // namespace

BENCHMARK(BM_LineRopeReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineRopePersistentReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineRopeVersions)->Unit(benchmark::kMillisecond);
