// Probes: what an insertion reports about the rules it took, for tests and tools.
//
// `insert` takes the probe as a template parameter. The program uses `NoRopeProbe`, whose hooks
// are empty, so its code is the code of a rope with no counters at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The case of the leaf-level insertion, in the order the cases are tested.
enum class LeafCase : std::uint8_t { S1, S2, E1, E2, M1, M2, M3, M4 };
inline constexpr std::size_t LeafCaseCount = 8;

struct NoRopeProbe {
  void leafCase(LeafCase) const noexcept {}
  void joinAfterLeft() const noexcept {}
  void joinAfterRight() const noexcept {}
  void mergedUnaryAtRoot() const noexcept {}
};

struct RopeCounters {
  std::array<std::int64_t, LeafCaseCount> leafCases{};  // indexed by LeafCase
  std::int64_t joinsAfterLeft = 0;     // sibling leaves joined after an insertion into `left`
  std::int64_t joinsAfterRight = 0;    // ... into `right`
  std::int64_t mergedUnaryAtRoot = 0;  // `Merged` results at the root that were a `UnaryNode`

  std::int64_t leafCase(LeafCase c) const noexcept {
    return leafCases[static_cast<std::size_t>(c)];
  }
};

// Counts into a `RopeCounters` that outlives the insertions.
struct CountingRopeProbe {
  RopeCounters* counters;

  void leafCase(LeafCase c) const noexcept { ++counters->leafCases[static_cast<std::size_t>(c)]; }
  void joinAfterLeft() const noexcept { ++counters->joinsAfterLeft; }
  void joinAfterRight() const noexcept { ++counters->joinsAfterRight; }
  void mergedUnaryAtRoot() const noexcept { ++counters->mergedUnaryAtRoot; }
};
