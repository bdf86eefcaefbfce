// Building a new line-break array from runs of existing ones, each run shifted by a character
// count, in one pass.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/line_break_array.h"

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
// raises `Overflow`.
[[nodiscard]] LineBreaks joinBreakRuns(std::initializer_list<BreakRun> runs);
