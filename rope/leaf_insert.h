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

#include <cstddef>
#include <cstdint>

#include "common/ascending_search.h"
#include "common/shifted_run.h"
#include "common/text_join.h"
#include "rope/break_runs.h"
#include "rope/insertion.h"
#include "rope/join_inside_chars.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

// The number of entries of `array` less than `offset`, as the binary search that stops at an
// entry equal to `offset` gives it: a line break starting exactly at a cut goes with the part
// after it.
[[nodiscard]] std::int32_t splitCount(const LineBreaks& array, std::int32_t offset);

namespace leaf_detail {

// M1 by the shared helpers: T[0, p) joined with s first, then that result with T[p, n);
// L[0, b) ++ (I + p) ++ (L[b, k) + m). Requires 0 < p < n.
[[nodiscard]] InsertResult joinInsideByHelpers(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                               const Insertion& ins);

// The text and array of a leaf, built before they go into a node.
struct LeafContent {
  Text text;
  LineBreaks lineBreaks;
};

// The text and array of M1, built inline, by the copies the shared helpers make (see
// join_inside_chars.h), with the checks hoisted: here every length is positive and every sum
// within the fit limit, and so is every shifted entry, since entries lie inside their texts. A
// text with no line break (nearly every typed character) puts no entry between the parts of L,
// whose array is then made without counting the b entries before the cut, by the same call as
// the characters.
// Requires 0 < p < n, m > 0 and the fit test on n + m characters and k + h entries passed.
[[gnu::always_inline]] inline LeafContent joinedInside(const Leaf& leaf, std::int32_t p,
                                                       const Insertion& ins) {
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  const auto head = static_cast<std::size_t>(p);
  const auto tail = static_cast<std::size_t>(n - p);
  const auto middle = static_cast<std::size_t>(m);
  const std::int32_t* const lEntries = leaf.lineBreaks.data();
  char* chars;
  Text text = Text::allocate(n + m, chars);
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(k + h, entries);
  if (h == 0) [[likely]] {
    joinInsideCharsAndEntries(chars, leaf.text.data(), head, tail, ins.text.data(), middle,
                              entries, lEntries, static_cast<std::size_t>(k));
  } else {
    joinInsideChars(chars, leaf.text.data(), head, tail, ins.text.data(), middle);
    const std::int32_t b = entriesBelow(lEntries, k, p);
    writeShiftedRun(entries, lEntries, b, 0);
    writeShiftedRun(entries + b, ins.lineBreaks.data(), h, p);
    writeShiftedRun(entries + b + h, lEntries + b, k - b, m);
  }
  return {std::move(text), std::move(breaks)};
}

// M1, the case of nearly every insertion, inline; an empty s (which the helpers would share
// rather than copy) takes the helpers themselves.
// Requires 0 < p < n and the fit test on n + m characters and k + h entries passed.
[[gnu::always_inline]] inline void joinInside(const Leaf& leaf, std::int32_t p,
                                              const Insertion& ins, InsertResult& out) {
  if (ins.chars <= 0) [[unlikely]] {
    const std::int32_t b = entriesBelow(leaf.lineBreaks.data(), leaf.lineBreaks.count(), p);
    out = joinInsideByHelpers(leaf, p, b, ins);
    return;
  }
  LeafContent joined = joinedInside(leaf, p, ins);
  out.outcome = InsertOutcome::SameShape;
  out.node = makeLeaf(std::move(joined.text), std::move(joined.lineBreaks));
}

// The builders of the other cases, out of line; each makes the new texts and arrays exactly once.
[[nodiscard]] InsertResult joinAtStart(const Leaf& leaf, const Insertion& ins);  // S1
[[nodiscard]] InsertResult joinAtEnd(const Leaf& leaf, const Insertion& ins);    // E1
[[nodiscard]] InsertResult pairAtStart(const Leaf& leaf, const Insertion& ins);  // S2
[[nodiscard]] InsertResult pairAtEnd(const Leaf& leaf, const Insertion& ins);    // E2
[[nodiscard]] InsertResult splitJoiningBefore(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                              const Insertion& ins);  // M2
[[nodiscard]] InsertResult splitJoiningAfter(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                             const Insertion& ins);  // M3
[[nodiscard]] InsertResult splitIntoThree(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                          const Insertion& ins);  // M4

}  // namespace leaf_detail

// The insertion into `leaf`, its result written to `out` (which holds no node). A cut inside
// the leaf is tested first, as it is by far the most common; the three ranges do not overlap,
// so the case taken is the one the order S, E, M gives.
template <class Probe>
[[gnu::always_inline]] inline void insertIntoLeaf(const Leaf& leaf, std::int32_t position,
                                                  const ProbedInsertion<Probe>& ins,
                                                  InsertResult& out) {
  using namespace leaf_detail;
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  if (position > 0 && position < n) [[likely]] {
    const std::int32_t p = position;
    if (fitsInLeaf(n, m, k, h)) [[likely]] {
      ins.probe.leafCase(LeafCase::M1);
      joinInside(leaf, p, ins, out);
      return;
    }
    const std::int32_t b = entriesBelow(leaf.lineBreaks.data(), k, p);
    if (fitsInLeaf(p, m, b, h)) {
      ins.probe.leafCase(LeafCase::M2);
      out = splitJoiningBefore(leaf, p, b, ins);
      return;
    }
    if (fitsInLeaf(n - p, m, k - b, h)) {
      ins.probe.leafCase(LeafCase::M3);
      out = splitJoiningAfter(leaf, p, b, ins);
      return;
    }
    ins.probe.leafCase(LeafCase::M4);
    out = splitIntoThree(leaf, p, b, ins);
    return;
  }
  if (position <= 0) {
    if (fitsInLeaf(n, m, k, h)) {
      ins.probe.leafCase(LeafCase::S1);
      out = joinAtStart(leaf, ins);
      return;
    }
    ins.probe.leafCase(LeafCase::S2);
    out = pairAtStart(leaf, ins);
    return;
  }
  if (fitsInLeaf(n, m, k, h)) {
    ins.probe.leafCase(LeafCase::E1);
    out = joinAtEnd(leaf, ins);
    return;
  }
  ins.probe.leafCase(LeafCase::E2);
  out = pairAtEnd(leaf, ins);
}

template <class Probe>
[[nodiscard]] InsertResult insertIntoLeaf(const Leaf& leaf, std::int32_t position,
                                          const ProbedInsertion<Probe>& ins) {
  InsertResult result;
  insertIntoLeaf(leaf, position, ins, result);
  return result;
}
