// One whole replay of the trace into the persistent gap buffer per iteration, beside the
// std::string baseline in the same binary. The buffer starts empty in every iteration and is
// released at its end; the program's own insertion runs, in place, with the empty probe.
#include <benchmark/benchmark.h>

#include "bench/replay_benchmark.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "trace/replay_loop.h"

namespace {

void BM_GapBufferReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    GapBuffer buffer = emptyGapBuffer();
    // As in the program: each insertion turns the buffer it is handed into its successor.
    replayTrace(buffer, patches,
                [](GapBuffer&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  return insert(std::move(current), position, text, textBreaks);
                });
    return buffer;
  });
}

}  // namespace

BENCHMARK(BM_GapBufferReplay)->Unit(benchmark::kMicrosecond);
