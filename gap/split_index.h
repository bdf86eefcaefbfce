// `splitIndex`: where a piece's line-break array is cut.
#pragma once

#include <cstdint>

#include "common/ascending_search.h"
#include "common/checked.h"
#include "common/line_break_array.h"

// The index of the last entry of `breaks` smaller than `f`, or -1 when there is none: the
// binary search for f - 1 whose exact hit belongs to the prefix (a break on the prefix's last
// character is the prefix's), answered as the number of entries at most f - 1, less one.
[[nodiscard]] inline std::int32_t splitIndex(const LineBreaks& breaks, std::int32_t f) {
  const std::int32_t count = breaks.count();
  if (count == 0) return -1;
  const std::int32_t sought = checkedSub(f, 1);
#pragma GCC diagnostic push
  // Inlined with the shared empty array, whose count is not visible here, the compiler would
  // warn about a read that the count 0 never lets happen.
#pragma GCC diagnostic ignored "-Warray-bounds"
  return entriesAtMost(breaks.data(), count, sought) - 1;
#pragma GCC diagnostic pop
}
