// The intrusive owner count of a shared immutable block.
//
// The programs are single-threaded, so the count is a plain integer, not an atomic. A count of 0
// marks a block that lives for the whole run (the trace's texts, the empty text, the empty
// array): it is never counted, changed or freed.
#pragma once

#include <cstdint>
#include <limits>

#include "common/failure.h"

struct OwnerCount {
  std::uint32_t owners;  // 0: lives for the whole run; otherwise the number of owners
};

// Adds an owner. A count that would wrap raises `Overflow` instead of freeing a live block later,
// and stays as it was: a wrapped count of 0 would mark the block as one that lives for the run.
inline void retainBlock(OwnerCount& block) {
  if (block.owners == 0) return;
  auto& owners = block.owners;
  if (owners == std::numeric_limits<std::uint32_t>::max()) [[unlikely]]
    raiseOverflow();
  ++owners;
}

// Drops an owner; true when it was the last one and the block must be freed.
[[nodiscard]] inline bool releaseBlock(OwnerCount& block) noexcept {
  if (block.owners == 0) return false;
  return --block.owners == 0;
}
