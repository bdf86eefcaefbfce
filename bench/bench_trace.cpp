#include "bench/bench_trace.h"

#include <utility>

namespace {

FileTrace& selected() {
  static FileTrace trace = builtinTrace();
  return trace;
}

}  // namespace

std::span<const FilePatch> benchPatches() { return selected().patches; }

const std::string& benchTraceName() { return selected().name; }

void selectBenchTrace(FileTrace trace) { selected() = std::move(trace); }
