// The gap buffer in the benchmark's three modes, one whole replay of the trace per iteration,
// the buffer starting empty and released at the end of each:
// - handed over, as the program inserts: each insertion turns the buffer into its successor;
// - persistent: each insertion makes a new buffer beside the previous one, which is dropped once
//   the new one is made;
// - keeping every version, each made from the one before and all of them kept to the end.
#include <benchmark/benchmark.h>

#include "bench/kept_versions.h"
#include "bench/replay_benchmark.h"
#include "bench/versions_benchmark.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "tools/gap_stats.h"
#include "trace/replay_loop.h"

namespace {

void BM_GapBufferReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    GapBuffer buffer = emptyGapBuffer();
    replayTrace(buffer, patches,
                [](GapBuffer&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  return insert(std::move(current), position, text, textBreaks);
                });
    return buffer;
  });
}

void BM_GapBufferPersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    GapBuffer buffer = emptyGapBuffer();
    replayTrace(buffer, patches,
                [](GapBuffer&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  // The previous version lives until the new one replaces it.
                  const GapBuffer& previous = current;
                  return insert(previous, position, text, textBreaks);
                });
    return buffer;
  });
}

GapBuffer handedOver(GapBuffer&& buffer, const FilePatch& patch) {
  return insert(std::move(buffer), patch.position, patch.text(), lineBreaksOf(patch.text()));
}

void BM_GapBufferVersions(benchmark::State& state) {
  static std::optional<VersionsFigures> figures;
  runVersions(
      state, "BM_GapBufferVersions", figures,
      [](auto patches) {
        return keepEveryVersion(emptyGapBuffer(), patches,
                                [](const GapBuffer& previous, const FilePatch& patch) {
                                  return insert(previous, patch.position, patch.text(),
                                                lineBreaksOf(patch.text()));
                                });
      },
      [](auto patches, const std::vector<GapBuffer>& versions) {
        std::optional<std::string> changed =
            changedText(patches, versions, 1, [](const GapBuffer& b) { return gapText(b); });
        if (!changed)
          changed = changedFingerprint(patches, versions, emptyGapBuffer(), handedOver,
                                       [](const GapBuffer& b) { return piecesSha256(b); });
        return changed;
      });
}

}  // namespace

BENCHMARK(BM_GapBufferReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GapBufferPersistentReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GapBufferVersions)->Unit(benchmark::kMillisecond);
