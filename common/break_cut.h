// Where a cut divides a line-break array: the one rule, for the gap's cut of a piece and the
// splices that put a text inside a piece or a leaf.
#pragma once

#include <cstdint>

#include "common/ascending_search.h"

// Whether a line break at offset `entry` goes to the part before a cut at `cut` (the number of
// characters before the cut): a break at an offset below the cut does, so a break on that
// part's last character, cut - 1, is that part's, and one on the cut's own character goes with
// the part after it. For a single entry, and lane by lane for GCC vectors of entries, where the
// answer is -1 in the lanes that go before the cut and 0 elsewhere.
//
// The answer is written through a reference, as are the operands: a vector of entries passed or
// returned by value across a function built without the vector instructions would change how it
// is passed, which clang refuses.
template <class Entries, class Answer>
[[gnu::always_inline]] constexpr void answerGoesBeforeCut(const Entries& entry, const Entries& cut,
                                                          Answer& answer) noexcept {
  answer = entry < cut;
}

// The same for one entry.
[[nodiscard, gnu::always_inline]] constexpr bool goesBeforeCut(std::int32_t entry,
                                                               std::int32_t cut) noexcept {
  bool answer = false;
  answerGoesBeforeCut(entry, cut, answer);
  return answer;
}

// The number of entries of a strictly ascending array of `count` that go before a cut at `cut`.
[[nodiscard, gnu::always_inline]] inline std::int32_t breaksBeforeCut(const std::int32_t* entries,
                                                                     std::int32_t count,
                                                                     std::int32_t cut) noexcept {
  return ascending_search::countPrefix(
      entries, count, [cut](std::int32_t entry) { return goesBeforeCut(entry, cut); });
}
