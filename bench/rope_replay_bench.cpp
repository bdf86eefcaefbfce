// One whole replay of the trace into the persistent line rope per iteration, beside the
// std::string baseline in the same binary. The rope starts empty in every iteration and is
// released at its end; the program's own insertion runs, in place, with the empty probe.
#include <benchmark/benchmark.h>

#include "bench/replay_benchmark.h"
#include "rope/line_rope.h"
#include "trace/replay_loop.h"

namespace {

void BM_LineRopeReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    LineRope rope;
    // As in the program: each insertion turns the rope it is handed into its successor.
    replayTrace(rope, patches,
                [](LineRope&& current, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) {
                  return insert(std::move(current), text, textBreaks, position);
                });
    return rope;
  });
}

}  // namespace

BENCHMARK(BM_LineRopeReplay)->Unit(benchmark::kMicrosecond);
