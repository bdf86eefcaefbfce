// Probes: what an insertion reports about the rules it took, for tests and tools.
//
// `insert` takes the probe as a template parameter. The program uses `NoRopeProbe`, whose hooks
// are empty, so its code is the code of a rope with no counters at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/insertion_probe.h"

// The case of the leaf-level insertion, in the order the cases are tested.
enum class LeafCase : std::uint8_t { S1, S2, E1, E2, M1, M2, M3, M4 };
inline constexpr std::size_t LeafCaseCount = 8;

// The stable name of each case.
[[nodiscard]] constexpr const char* leafCaseName(LeafCase c) noexcept {
  constexpr const char* Names[] = {"S1", "S2", "E1", "E2", "M1", "M2", "M3", "M4"};
  static_assert(std::size(Names) == LeafCaseCount);
  return Names[static_cast<std::size_t>(c)];
}

// The rows of the four rebuilding tables and of `resolveRoot` (rebuild.h), each as the table
// lists it: after a left child, after a right child, at a `UnaryNode`, at the root.
enum class RebuildRow : std::uint8_t {
  LeftJoin,                      // SameShape, r and right leaves that fit: joinLeaves(r, right)
  LeftSameShape,                 // SameShape otherwise: <r, right>
  LeftSplitPair,                 // Split, a LeafPair: Ternary(Leaf 1, Leaf 2, right)
  LeftSplitTernaryBesideUnary,   // Split, a TernaryNode, right = U(w): B(B(x, y), B(z, w))
  LeftSplitTernary,              // Split, a TernaryNode otherwise: Ternary(B(x, y), U(z), right)
  LeftSplitPermanent,            // Split, a permanent node: B(r, right)
  LeftMergedBesideUnaryBinary,   // Merged, r = U(U(t1)), right = <U(t2), t3>, t3 binary
  LeftMergedBesideBinaryUnary,   // Merged, r = U(U(t1)), right = <<x, y>, U(t4)>
  LeftMergedBesideBinaryBinary,  // Merged, r = U(U(t1)), right = <x, y>, x and y binary
  LeftMergedBesideUnary,         // Merged, r = U(x), right = U(y): U(B(x, y))
  LeftMerged,                    // Merged otherwise: B(r, right)
  RightJoin,                     // SameShape, left and r leaves that fit: joinLeaves(left, r)
  RightSameShape,                // SameShape otherwise: B(left, r)
  RightSplitPair,                // Split, a LeafPair: Ternary(left, Leaf 1, Leaf 2)
  RightSplitTernaryBesideUnary,  // Split, a TernaryNode, left = U(w): B(B(w, x), B(y, z))
  RightSplitTernary,             // Split, a TernaryNode otherwise: Ternary(left, U(x), B(y, z))
  RightSplitPermanent,           // Split, a permanent node: B(left, r)
  RightMergedBesideBinaryBinary,  // Merged, left = <x, y>, x and y binary, r = U(U(t))
  RightMergedBesideBinaryUnary,   // Merged, left = <t1, U(t2)>, t1 binary, r = U(U(t3))
  RightMergedBesideUnaryBinary,   // Merged, left = <U(t1), <t2, t3>>, r = U(U(t4))
  RightMerged,                    // Merged otherwise: B(left, r)
  UnaryKeep,                      // SameShape or Merged: U(r)
  UnarySplitPair,                 // Split, a LeafPair: <Leaf 1, Leaf 2>
  UnarySplitTernary,              // Split, a TernaryNode: B(B(x, y), U(z))
  UnarySplitPermanent,            // Split, a permanent node: U(r)
  RootMergedUnary,                // Merged, r = U(x): x
  RootMerged,                     // Merged otherwise: r
  RootSplitPair,                  // Split, a LeafPair: <Leaf 1, Leaf 2>
  RootSplitTernary,               // Split, a TernaryNode: B(B(x, y), U(z))
  RootSplitPermanent,             // Split, a permanent node: r
  RootSameShape,                  // SameShape: r
};
inline constexpr std::size_t RebuildRowCount = 31;

// The stable name of each row, as the step log writes it.
[[nodiscard]] constexpr const char* rebuildRowName(RebuildRow row) noexcept {
  constexpr const char* Names[] = {
      "left.join",
      "left.same_shape",
      "left.split_pair",
      "left.split_ternary_beside_unary",
      "left.split_ternary",
      "left.split_permanent",
      "left.merged_beside_unary_binary",
      "left.merged_beside_binary_unary",
      "left.merged_beside_binary_binary",
      "left.merged_beside_unary",
      "left.merged",
      "right.join",
      "right.same_shape",
      "right.split_pair",
      "right.split_ternary_beside_unary",
      "right.split_ternary",
      "right.split_permanent",
      "right.merged_beside_binary_binary",
      "right.merged_beside_binary_unary",
      "right.merged_beside_unary_binary",
      "right.merged",
      "unary.keep",
      "unary.split_pair",
      "unary.split_ternary",
      "unary.split_permanent",
      "root.merged_unary",
      "root.merged",
      "root.split_pair",
      "root.split_ternary",
      "root.split_permanent",
      "root.same_shape",
  };
  static_assert(std::size(Names) == RebuildRowCount);
  return Names[static_cast<std::size_t>(row)];
}

// A probe of the line rope: told the leaf's case, then each row taken, from the leaf's parent up
// to the root, then the root's.
template <class Probe>
concept RopeProbe = InsertionProbe<Probe> && requires(const Probe probe, LeafCase c, RebuildRow row) {
  probe.leafCase(c);
  probe.row(row);
};

// The hooks: the leaf's case, then each row taken, from the leaf's parent up to the root.
struct NoRopeProbe {
  void leafCase(LeafCase) const noexcept {}
  void row(RebuildRow) const noexcept {}
};

struct RopeCounters {
  std::array<std::int64_t, LeafCaseCount> leafCases{};  // indexed by LeafCase
  std::array<std::int64_t, RebuildRowCount> rows{};     // indexed by RebuildRow

  std::int64_t leafCase(LeafCase c) const noexcept {
    return leafCases[static_cast<std::size_t>(c)];
  }
  std::int64_t row(RebuildRow r) const noexcept { return rows[static_cast<std::size_t>(r)]; }
  // Sibling leaves joined after an insertion into `left`, into `right`.
  std::int64_t joinsAfterLeft() const noexcept { return row(RebuildRow::LeftJoin); }
  std::int64_t joinsAfterRight() const noexcept { return row(RebuildRow::RightJoin); }
  // `Merged` results at the root that were a `UnaryNode`.
  std::int64_t mergedUnaryAtRoot() const noexcept { return row(RebuildRow::RootMergedUnary); }
};

// Counts into a `RopeCounters` that outlives the insertions.
struct CountingRopeProbe {
  RopeCounters* counters;

  void leafCase(LeafCase c) const noexcept { ++counters->leafCases[static_cast<std::size_t>(c)]; }
  void row(RebuildRow r) const noexcept { ++counters->rows[static_cast<std::size_t>(r)]; }
};
