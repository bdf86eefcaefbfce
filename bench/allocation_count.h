// Heap allocations of the benchmark process, counted by the global operator new of this binary
// (every form of it), so that each benchmark can report how many allocations one replay makes,
// and, while asked for, the bytes those allocations hold. The counters are plain integers: the
// benchmarks run on one thread.
#pragma once

#include <cstdint>

// Allocations made so far by any form of the global operator new.
[[nodiscard]] std::uint64_t allocationsSoFar() noexcept;

// While on, every block that operator new hands out adds its usable size (malloc_usable_size)
// to `heapBytesCounted`, and every block that operator delete frees takes its size off, whenever
// it was allocated: the difference of two readings is the change in the heap's bytes in use.
// Off by default, so that the timed replays pay one test per allocation and no more.
void countHeapBytes(bool on) noexcept;

// The bytes added less the bytes taken off while counting was on.
[[nodiscard]] std::int64_t heapBytesCounted() noexcept;
