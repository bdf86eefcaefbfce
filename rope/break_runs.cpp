#include "rope/break_runs.h"

#include "common/checked.h"

LineBreaks joinBreakRuns(std::initializer_list<BreakRun> runs) {
  std::int32_t total = 0;
  for (const BreakRun& run : runs) {
    total = checkedAdd(total, run.count);
    // Entries ascend, so the run's extreme entry is the one a shift could push out of range.
    if (run.count > 0 && run.shift != 0)
      (void)checkedAdd(run.shift > 0 ? run.entries[run.count - 1] : run.entries[0], run.shift);
  }
  std::int32_t* out;
  LineBreaks joined = LineBreaks::allocate(total, out);
  for (const BreakRun& run : runs) {
    for (std::int32_t i = 0; i < run.count; ++i) out[i] = run.entries[i] + run.shift;
    out += run.count;
  }
  return joined;
}
