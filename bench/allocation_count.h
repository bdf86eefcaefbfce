// Heap allocations of the benchmark process, counted by the global operator new of this binary
// (every form of it), so that each benchmark can report how many allocations one replay makes.
// The counter is a plain integer: the benchmarks run on one thread.
#pragma once

#include <cstdint>

// Allocations made so far by any form of the global operator new.
[[nodiscard]] std::uint64_t allocationsSoFar() noexcept;
