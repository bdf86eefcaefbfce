// `splitIndex`: where a piece's line-break array is cut.
#pragma once

#include <cstdint>

#include "common/break_cut.h"
#include "common/checked.h"
#include "common/line_break_array.h"

// The index of the last entry of `breaks` smaller than `f`, or -1 when there is none: the binary
// search for f - 1, the prefix's last character, whose exact hit belongs to the prefix, answered
// as the number of entries that go before a cut at f (`breaksBeforeCut`), less one.
[[nodiscard]] inline std::int32_t splitIndex(const LineBreaks& breaks, std::int32_t f) {
  const std::int32_t count = breaks.count();
  if (count == 0) return -1;
  (void)checkedSub(f, 1);  // the value searched for must be an offset
#pragma GCC diagnostic push
  // Inlined with the shared empty array, whose count is not visible here, the compiler would
  // warn about a read that the count 0 never lets happen.
#pragma GCC diagnostic ignored "-Warray-bounds"
  return breaksBeforeCut(breaks.data(), count, f) - 1;
#pragma GCC diagnostic pop
}
