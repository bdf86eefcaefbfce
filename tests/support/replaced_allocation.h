// Replaces the global allocation functions of one test binary: every allocation goes through
// `replacedAllocate`, which the file that includes this defines, and every release goes back to
// `std::free`. Include it in one file of the binary only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// Returns `bytes` (at least one) from `std::malloc`, or throws std::bad_alloc.
void* replacedAllocate(std::size_t bytes);

void* operator new(std::size_t bytes) { return replacedAllocate(bytes); }
void* operator new[](std::size_t bytes) { return replacedAllocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
