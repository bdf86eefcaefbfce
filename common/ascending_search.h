// The count of the entries of a strictly ascending array (a line-break array) that lie before a
// value, by a binary search.
//
// It is a binary search that halves the range by a conditional move rather than a branch:
// which half holds the value depends on where a typist is in the text, which no branch predictor
// can follow, while the number of halvings depends only on the length. For a strictly ascending
// array the count it gives is exactly what the search that stops at an equal entry gives (an
// equal entry is the only one that can be hit), so either search may answer for the other.
#pragma once

#include <cstdint>

namespace ascending_search {

// The number of the first `count` entries for which `below(entry)` holds, where `below` holds
// for a prefix of the array and fails for the rest.
template <class Below>
[[nodiscard, gnu::always_inline]] inline std::int32_t countPrefix(const std::int32_t* entries,
                                                                 std::int32_t count,
                                                                 Below below) noexcept {
  if (count <= 0) return 0;
  const std::int32_t* base = entries;
  auto length = static_cast<std::uint32_t>(count);
  // [base, base + length) holds the last entry for which `below` holds, if any does.
  while (length > 1) {
    const std::uint32_t half = length / 2;
    base = below(base[half]) ? base + half : base;
    length -= half;
  }
  return static_cast<std::int32_t>(base - entries) + (below(*base) ? 1 : 0);
}

}  // namespace ascending_search
