#include "rope/break_runs.h"

#include <cstring>

#include "common/checked.h"

namespace {

using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::int32_t LaneCount = sizeof(Lanes) / sizeof(std::int32_t);

// Requires the shifted entries to fit 32 bits (checked by the caller).
void writeRun(std::int32_t* out, const BreakRun& run) noexcept {
  const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(run.count);
  if (run.shift == 0) {
    std::memcpy(out, run.entries, bytes);
    return;
  }
  const Lanes shift = {run.shift, run.shift, run.shift, run.shift};
  std::int32_t i = 0;
  for (; i + LaneCount <= run.count; i += LaneCount) {
    Lanes lanes;
    std::memcpy(&lanes, run.entries + i, sizeof lanes);
    lanes += shift;
    std::memcpy(out + i, &lanes, sizeof lanes);
  }
  for (; i < run.count; ++i) out[i] = run.entries[i] + run.shift;
}

}  // namespace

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
    if (run.count == 0) continue;
    writeRun(out, run);
    out += run.count;
  }
  return joined;
}
