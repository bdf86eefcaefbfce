// The plain model of each structure (model/), persistent as it is written: one whole replay of
// the trace per iteration, each version built beside the last, which is dropped once the new one
// is made. It is no peer: beside the tuned structures' persistent replay, it shows what a direct
// implementation of the rules costs in C++.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/replay_benchmark.h"
#include "model/gap_model.h"
#include "model/line_breaks.h"
#include "model/rope_model.h"

namespace {

// The trace's texts as the model's values, made once (a process replays one trace), as the
// trace table holds the structures'.
struct ModelPatch {
  std::int32_t position;
  plain_model::Text text;
};

const std::vector<ModelPatch>& modelPatches(std::span<const FilePatch> patches) {
  static const std::vector<ModelPatch> made = [patches] {
    std::vector<ModelPatch> out;
    for (const FilePatch& patch : patches)
      out.push_back({patch.position, plain_model::makeText(std::string(patch.text().view()))});
    return out;
  }();
  return made;
}

// The model's replay loop, as the structures' (trace/replay_loop.h): empty texts passed over,
// each text's array computed once.
template <class Model, class Insert>
Model replayModel(std::span<const FilePatch> patches, Model model, Insert insert) {
  for (const ModelPatch& patch : modelPatches(patches)) {
    if (patch.text->empty()) continue;
    model = insert(model, patch.position, patch.text, plain_model::lineBreaksOf(*patch.text));
  }
  return model;
}

void BM_PlainGapModelPersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    return replayModel(patches, gap_model::Buffer{},
                       [](const auto& m, auto... args) { return gap_model::insert(m, args...); });
  });
}

void BM_PlainRopeModelPersistentReplay(benchmark::State& state) {
  runReplays(state, [](auto patches) {
    return replayModel(patches, rope_model::emptyRope(),
                       [](const auto& m, auto... args) { return rope_model::insert(m, args...); });
  });
}

}  // namespace

BENCHMARK(BM_PlainGapModelPersistentReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRopeModelPersistentReplay)->Unit(benchmark::kMicrosecond);
