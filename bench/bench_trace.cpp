#include "bench/bench_trace.h"

#include <utility>

#include "trace/edit_trace.h"

namespace {

FileTrace& selected() {
  static FileTrace trace = [] {
    FileTrace builtin{"builtin", {}};
    builtin.patches.reserve(EditTraceLength);
    for (const TracePatch& patch : EditTrace) builtin.patches.push_back({patch.position, patch.text()});
    return builtin;
  }();
  return trace;
}

}  // namespace

std::span<const FilePatch> benchPatches() { return selected().patches; }

const std::string& benchTraceName() { return selected().name; }

void selectBenchTrace(FileTrace trace) { selected() = std::move(trace); }
