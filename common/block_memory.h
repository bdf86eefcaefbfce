// Raw storage for the shared blocks of the structures (texts, arrays, list cells, nodes).
//
// Every block is allocated here and given back here with its size, so the allocation scheme
// can change in one place.
#pragma once

#include <cstddef>
#include <new>

[[nodiscard]] inline void* allocateBlock(std::size_t bytes) { return ::operator new(bytes); }

inline void freeBlock(void* block, std::size_t bytes) noexcept { ::operator delete(block, bytes); }
