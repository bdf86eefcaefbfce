// Allocations that fail on request, for tests that make an operation again and again with its
// first allocation failing, then its second, and so on until it succeeds. It replaces the global
// allocation functions (replaced_allocation.h): include it in one file of a test binary only.
//
// Only where every block comes from the heap (`plainHeap`: the plain-heap copies of the
// libraries that the allocation-failure tests are built on in every build) does every allocation
// of a structure pass through them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "tests/support/replaced_allocation.h"

// Allocations left before the one that fails; negative: none fails.
inline std::int64_t allocationsBeforeFailure = -1;

void* replacedAllocate(std::size_t bytes) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}

constexpr bool plainHeap() {
#if defined(EDIT_REPLAY_PLAIN_HEAP)
  return true;
#else
  return false;
#endif
}

// Runs `operation` with its allocation number 0, 1, 2, ... failing until it succeeds, calling
// `failed(failing)` after each failure; stops early, returning -1, where that returns false.
// Returns how many failures it made.
template <class Operation, class Check>
int failEachAllocationInTurn(Operation operation, Check failed) {
  for (int failing = 0;; ++failing) {
    allocationsBeforeFailure = failing;
    try {
      operation();
      allocationsBeforeFailure = -1;
      return failing;
    } catch (const std::bad_alloc&) {
      allocationsBeforeFailure = -1;
    }
    if (!failed(failing)) return -1;
  }
}
