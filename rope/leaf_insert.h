// The insertion at the leaf where a descent lands: the text joins the leaf, or the leaf is
// divided into a temporary `LeafPair` or `TernaryNode`.
//
// With T the leaf's text (n characters, array L of k entries) and s the inserted text (m
// characters, array I of h entries), the first matching case is taken:
//   S1  position <= 0, n + m and k + h fit:  SameShape, Leaf(s ++ T)
//   S2  position <= 0, otherwise:            Split, LeafPair(s, T)
//   E1  position >= n, the same test fits:   SameShape, Leaf(T ++ s)
//   E2  position >= n, otherwise:            Split, LeafPair(T, s)
// and for a cut at 0 < p < n, with b the entries of L before p:
//   M1  n + m, k + h fit:                    SameShape, Leaf(T[0,p) ++ s ++ T[p,n))
//   M2  p + m, b + h fit:                    Split, LeafPair(T[0,p) ++ s, T[p,n))
//   M3  (n - p) + m, (k - b) + h fit:        Split, LeafPair(T[0,p), s ++ T[p,n))
//   M4  none of these:                       Split, TernaryNode(T[0,p), s, T[p,n))
// Every array counts from the start of its own piece. The start cases come before the end
// cases, so an empty leaf takes S for a position <= 0 and E for any other.
#pragma once

#include <cstdint>

#include "rope/insertion.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

// The number of entries of `array` less than `offset`: a binary search that stops at an entry
// equal to `offset`, so a line break starting exactly at a cut goes with the part after it.
[[nodiscard]] std::int32_t splitCount(const LineBreaks& array, std::int32_t offset);

namespace leaf_detail {
// The builders of the cases that copy; each makes the new texts and arrays exactly once.
[[nodiscard]] InsertResult joinAtStart(const Leaf& leaf, const Insertion& ins);  // S1
[[nodiscard]] InsertResult joinAtEnd(const Leaf& leaf, const Insertion& ins);    // E1
[[nodiscard]] InsertResult joinInside(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                      const Insertion& ins);  // M1
[[nodiscard]] InsertResult splitJoiningBefore(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                              const Insertion& ins);  // M2
[[nodiscard]] InsertResult splitJoiningAfter(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                             const Insertion& ins);  // M3
[[nodiscard]] InsertResult splitIntoThree(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                          const Insertion& ins);  // M4
}  // namespace leaf_detail

template <class Probe>
[[nodiscard]] InsertResult insertIntoLeaf(const Leaf& leaf, std::int32_t position,
                                          const ProbedInsertion<Probe>& ins) {
  using namespace leaf_detail;
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  if (position <= 0) {
    if (fitsInLeaf(n, m, k, h)) {
      ins.probe.leafCase(LeafCase::S1);
      return joinAtStart(leaf, ins);
    }
    ins.probe.leafCase(LeafCase::S2);
    return {InsertOutcome::Split,
            makeLeafPair(ins.text, ins.lineBreaks, leaf.text, leaf.lineBreaks)};
  }
  if (position >= n) {
    if (fitsInLeaf(n, m, k, h)) {
      ins.probe.leafCase(LeafCase::E1);
      return joinAtEnd(leaf, ins);
    }
    ins.probe.leafCase(LeafCase::E2);
    return {InsertOutcome::Split,
            makeLeafPair(leaf.text, leaf.lineBreaks, ins.text, ins.lineBreaks)};
  }
  const std::int32_t p = position;
  const std::int32_t b = splitCount(leaf.lineBreaks, p);
  if (fitsInLeaf(n, m, k, h)) {
    ins.probe.leafCase(LeafCase::M1);
    return joinInside(leaf, p, b, ins);
  }
  if (fitsInLeaf(p, m, b, h)) {
    ins.probe.leafCase(LeafCase::M2);
    return splitJoiningBefore(leaf, p, b, ins);
  }
  if (fitsInLeaf(n - p, m, k - b, h)) {
    ins.probe.leafCase(LeafCase::M3);
    return splitJoiningAfter(leaf, p, b, ins);
  }
  ins.probe.leafCase(LeafCase::M4);
  return splitIntoThree(leaf, p, b, ins);
}
