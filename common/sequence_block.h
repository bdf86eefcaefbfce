// The block of a text or line-break array made at run time: its header followed by its
// elements, in one allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/block_memory.h"
#include "common/checked.h"

// The bytes of a block of a `Rep` header and `count` elements of `Element`.
template <class Rep, class Element>
[[nodiscard]] constexpr std::size_t sequenceBlockBytes(std::int32_t count) noexcept {
  return sizeof(Rep) + sizeof(Element) * static_cast<std::size_t>(count);
}

// An uninitialised block for a `Rep` header and `count` elements, given back with
// `freeSequenceBlock` and the same count; null for the count 0, which allocates nothing. A
// negative count raises `Size` before anything is allocated.
template <class Rep, class Element>
[[nodiscard, gnu::always_inline]] inline Rep* allocateSequenceBlock(std::int32_t count) {
  // One unsigned compare takes the common case, a count from 1 to what a pooled block holds; 0
  // and below wrap around to the top.
  if (static_cast<std::uint32_t>(count) - 1 <
      (PooledBlockBytes - sizeof(Rep)) / sizeof(Element)) [[likely]]
    return static_cast<Rep*>(allocatePooledBlock(sequenceBlockBytes<Rep, Element>(count)));
  checkNewSize(count);
  if (count == 0) return nullptr;
  return static_cast<Rep*>(allocateBlock(sequenceBlockBytes<Rep, Element>(count)));
}

template <class Rep, class Element>
inline void freeSequenceBlock(const Rep* rep, std::int32_t count) noexcept {
  freeBlock(const_cast<Rep*>(rep), sequenceBlockBytes<Rep, Element>(count));
}

// Whether the block of a `Rep` header and `count` elements also holds `newCount` elements (the
// block is then given back with either count).
template <class Rep, class Element>
[[nodiscard]] constexpr bool sequenceBlockHolds(std::int32_t count, std::int32_t newCount) noexcept {
  return heldBlockBytes(sequenceBlockBytes<Rep, Element>(count)) ==
         heldBlockBytes(sequenceBlockBytes<Rep, Element>(newCount));
}
