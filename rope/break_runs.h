// Building a new line-break array from runs of existing ones, each run shifted by a character
// count, in one pass.
#pragma once

#include <cstdint>

#include "common/checked.h"
#include "common/line_break_array.h"
#include "common/shifted_run.h"

// Entries [start, start + count) of an array, each plus `shift`.
struct BreakRun {
  const std::int32_t* entries;
  std::int32_t count;
  std::int32_t shift;
};

// Requires 0 <= start and start + count <= array.count().
[[nodiscard]] inline BreakRun breakRun(const LineBreaks& array, std::int32_t start,
                                       std::int32_t count, std::int32_t shift) noexcept {
  return {array.data() + start, count, shift};
}
[[nodiscard]] inline BreakRun wholeBreaks(const LineBreaks& array, std::int32_t shift) noexcept {
  return {array.data(), array.count(), shift};
}

// One new array of the runs' total count (checked), entry i written for i = 0, 1, ... straight
// from the runs; a total of 0 gives the shared empty array. A shifted entry outside 32 bits
// raises `Overflow`. Inline and unrolled over the runs: every insertion builds one or two
// arrays from two or three runs.
template <class... Runs>
[[nodiscard]] inline LineBreaks joinBreakRuns(const Runs&... runs) {
  std::int32_t total = 0;
  auto count = [&total](const BreakRun& run) {
    total = checkedAdd(total, run.count);
    // Entries ascend, so the run's extreme entry is the one a shift could push out of range.
    if (run.count > 0 && run.shift != 0)
      (void)checkedAdd(run.shift > 0 ? run.entries[run.count - 1] : run.entries[0], run.shift);
  };
  (count(runs), ...);
  std::int32_t* out;
  LineBreaks joined = LineBreaks::allocate(total, out);
  auto write = [&out](const BreakRun& run) {
    writeShiftedRun(out, run.entries, run.count, run.shift);
    out += run.count;
  };
  (write(runs), ...);
  return joined;
}
