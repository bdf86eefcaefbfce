// One whole replay of the trace into the persistent gap buffer per iteration, beside the
// std::string baseline in the same binary. The buffer starts empty in every iteration and is
// released at its end; the trace table is built into the binary, so nothing is set up.
#include <benchmark/benchmark.h>

#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "trace/replay_loop.h"

namespace {

void BM_GapBufferReplay(benchmark::State& state) {
  for (auto _ : state) {
    GapBuffer buffer = emptyGapBuffer();
    replayEditTrace(buffer, [](const GapBuffer& current, std::int32_t position, const Text& text,
                               const LineBreaks& breaks) {
      return insert(current, position, text, breaks);
    });
    benchmark::DoNotOptimize(buffer.cursor);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EditTraceLength);
}

}  // namespace

BENCHMARK(BM_GapBufferReplay)->Unit(benchmark::kMicrosecond);
