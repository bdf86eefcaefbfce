// The baseline: one whole replay of the trace into a plain std::string, inserting at position.
#include <benchmark/benchmark.h>

#include <string>

#include "trace/edit_trace.h"

namespace {

void BM_StringReplay(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    for (const TracePatch& patch : EditTrace) {
      std::string_view s = patch.textView();
      if (s.empty()) continue;
      text.insert(static_cast<std::size_t>(patch.position), s);
    }
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EditTraceLength);
}

}  // namespace

BENCHMARK(BM_StringReplay)->Unit(benchmark::kMicrosecond);
