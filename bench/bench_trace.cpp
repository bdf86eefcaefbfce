#include "bench/bench_trace.h"

#include <utility>

#include "tools/escaped_text.h"

namespace {

FileTrace& selected() {
  static FileTrace trace = builtinTrace();
  return trace;
}

}  // namespace

std::span<const FilePatch> benchPatches() { return selected().patches; }

const std::string& benchTraceName() { return selected().name; }

// The name goes into Google Benchmark's context, which writes it raw to the terminal and to its
// JSON: it is kept in its terminal form, which holds no control character and no stray byte.
void selectBenchTrace(FileTrace trace) {
  trace.name = terminalText(trace.name);
  selected() = std::move(trace);
}
