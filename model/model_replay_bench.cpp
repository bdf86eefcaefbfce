// The built-in trace replayed into the plain models, persistent (each version built beside the
// last, which is then dropped), beside the tuned structures replayed as the programs replay them
// (handed over, in place) and persistent as the models are. The ratios are what a direct
// implementation of the rules costs in C++.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gap/gap_insert.h"
#include "model/gap_model.h"
#include "model/line_breaks.h"
#include "model/rope_model.h"
#include "rope/line_rope.h"
#include "trace/edit_trace.h"
#include "trace/replay_loop.h"

namespace {

// The trace's texts as the model's values, made once, as the trace table holds the structures'.
struct ModelPatch {
  std::int32_t position;
  plain_model::Text text;
};

const std::vector<ModelPatch>& modelTrace() {
  static const std::vector<ModelPatch> patches = [] {
    std::vector<ModelPatch> made;
    for (const TracePatch& patch : EditTrace)
      made.push_back({patch.position, plain_model::makeText(std::string(patch.textView()))});
    return made;
  }();
  return patches;
}

// The model's replay loop: empty texts skipped, each text's array computed once.
template <class Model, class Insert>
Model replayModel(Model model, Insert insert) {
  for (const ModelPatch& patch : modelTrace()) {
    if (patch.text->empty()) continue;
    model = insert(model, patch.position, patch.text, plain_model::lineBreaksOf(*patch.text));
  }
  return model;
}

void PlainGapModel(benchmark::State& state) {
  for (auto _ : state) {
    gap_model::Buffer end = replayModel(gap_model::Buffer{}, [](const auto& m, auto... args) {
      return gap_model::insert(m, args...);
    });
    benchmark::DoNotOptimize(end.cursor);
  }
}

void PlainRopeModel(benchmark::State& state) {
  for (auto _ : state) {
    rope_model::NodePtr end = replayModel(rope_model::emptyRope(), [](const auto& m, auto... args) {
      return rope_model::insert(m, args...);
    });
    benchmark::DoNotOptimize(end.get());
  }
}

void TunedGapBuffer(benchmark::State& state) {
  for (auto _ : state) {
    GapBuffer buffer = emptyGapBuffer();
    replayEditTrace(buffer, [](GapBuffer&& b, std::int32_t position, const Text& text,
                               const LineBreaks& breaks) {
      return insert(std::move(b), position, text, breaks);
    });
    benchmark::DoNotOptimize(buffer.cursor);
  }
}

void TunedLineRope(benchmark::State& state) {
  for (auto _ : state) {
    LineRope rope;
    replayEditTrace(
        rope, [](LineRope&& r, std::int32_t position, const Text& text, const LineBreaks& breaks) {
          return insert(std::move(r), text, breaks, position);
        });
    benchmark::DoNotOptimize(rope.root());
  }
}

// The tuned structures through the persistent `insert`, each version built beside the last.
void TunedGapBufferPersistent(benchmark::State& state) {
  for (auto _ : state) {
    GapBuffer buffer = emptyGapBuffer();
    replayEditTrace(buffer, [](GapBuffer&& b, std::int32_t position, const Text& text,
                               const LineBreaks& breaks) {
      return insert(static_cast<const GapBuffer&>(b), position, text, breaks);
    });
    benchmark::DoNotOptimize(buffer.cursor);
  }
}

void TunedLineRopePersistent(benchmark::State& state) {
  for (auto _ : state) {
    LineRope rope;
    replayEditTrace(rope, [](LineRope&& r, std::int32_t position, const Text& text,
                             const LineBreaks& breaks) {
      return insert(static_cast<const LineRope&>(r), text, breaks, position);
    });
    benchmark::DoNotOptimize(rope.root());
  }
}

BENCHMARK(PlainGapModel)->Unit(benchmark::kMillisecond);
BENCHMARK(TunedGapBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(TunedGapBufferPersistent)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRopeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(TunedLineRope)->Unit(benchmark::kMillisecond);
BENCHMARK(TunedLineRopePersistent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
