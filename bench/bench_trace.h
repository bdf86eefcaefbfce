// The trace that every benchmark replays: the built-in table, unless the command line named a
// trace file (`--trace FILE`) or a generated one (`--generate PATTERN:N`). It is chosen once,
// before any benchmark runs.
#pragma once

#include <span>
#include <string>

#include "tools/trace_file.h"

// The patches in order. The built-in table's texts are referred to in place, as the programs
// refer to them; a file's texts are the copies read from it.
[[nodiscard]] std::span<const FilePatch> benchPatches();

// "builtin", the trace file's name ("stdin" for standard input), or the generated trace's.
[[nodiscard]] const std::string& benchTraceName();

// Replaces the built-in trace with `trace`; called by main before the benchmarks run.
void selectBenchTrace(FileTrace trace);
