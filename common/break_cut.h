// Where a cut divides a line-break array: the one rule, for the gap's cut of a piece and the
// splices that put a text inside a piece or a leaf.
#pragma once

#include <cstdint>

#include "common/ascending_search.h"

// Whether a line break at offset `entry` goes to the part before a cut at `cut` (the number of
// characters before the cut): a break at an offset below the cut does, so a break on that
// part's last character, cut - 1, is that part's, and one on the cut's own character goes with
// the part after it. For a single entry, and lane by lane for GCC vectors of entries, where it
// gives -1 in the lanes that go before the cut and 0 elsewhere.
template <class Entries>
[[nodiscard, gnu::always_inline]] constexpr auto goesBeforeCut(Entries entry,
                                                               Entries cut) noexcept {
  return entry < cut;
}

// The number of entries of a strictly ascending array of `count` that go before a cut at `cut`.
[[nodiscard, gnu::always_inline]] inline std::int32_t breaksBeforeCut(const std::int32_t* entries,
                                                                     std::int32_t count,
                                                                     std::int32_t cut) noexcept {
  return ascending_search_detail::countPrefix(
      entries, count, [cut](std::int32_t entry) { return goesBeforeCut(entry, cut); });
}
