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

#include "common/break_cut.h"
#include "common/shifted_run.h"
#include "common/splice_chars.h"
#include "common/splice_in_place.h"
#include "common/text_join.h"
#include "rope/break_runs.h"
#include "rope/insert_result.h"
#include "rope/insertion.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

// The number of entries of `array` less than `offset`, as the binary search that stops at an
// entry equal to `offset` gives it: a line break starting exactly at a cut goes with the part
// after it.
[[nodiscard]] inline std::int32_t splitCount(const LineBreaks& array, std::int32_t offset) {
  return breaksBeforeCut(array.data(), array.count(), offset);
}

namespace leaf_detail {

// The text and array of a leaf, built before they go into a node.
struct LeafContent {
  Text text;
  LineBreaks lineBreaks;
};

// The text and array of M1, T[0, p) ++ s ++ T[p, n), each written once straight from the leaf
// and the inserted text: the cut parts and the joined front that the rule names live only until
// the leaf's text is made, so nothing can see them and they are not made. The checks are
// hoisted: here every length is positive and every sum within the fit limit, and so is every
// shifted entry, since entries lie inside their texts. A text with no line break (nearly every
// typed character) puts no entry between the parts of L, whose array is then made without
// counting the b entries before the cut, by the same call as the characters.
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
    spliceCharsAndEntries(chars, leaf.text.data(), head, tail, ins.text.data(), middle, entries,
                          lEntries, static_cast<std::size_t>(k));
  } else {
    spliceChars(chars, leaf.text.data(), head, tail, ins.text.data(), middle);
    const std::int32_t b = splitCount(leaf.lineBreaks, p);
    writeShiftedRun(entries, lEntries, b, 0);
    writeShiftedRun(entries + b, ins.textBreaks.data(), h, p);
    writeShiftedRun(entries + b + h, lEntries + b, k - b, m);
  }
  return {std::move(text), std::move(breaks)};
}

// The builders of the other cases, out of line; each makes the new texts and arrays exactly once.
// The temporary node of a case that divides the leaf is its `Split` result.
[[nodiscard]] LeafContent joinedAtStart(const Leaf& leaf, const Insertion& ins);  // S1
[[nodiscard]] LeafContent joinedAtEnd(const Leaf& leaf, const Insertion& ins);    // E1
[[nodiscard]] NodeRef pairAtStart(const Leaf& leaf, const Insertion& ins);  // S2
[[nodiscard]] NodeRef pairAtEnd(const Leaf& leaf, const Insertion& ins);    // E2
[[nodiscard]] NodeRef splitJoiningBefore(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                              const Insertion& ins);  // M2
[[nodiscard]] NodeRef splitJoiningAfter(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                             const Insertion& ins);  // M3
[[nodiscard]] NodeRef splitIntoThree(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                          const Insertion& ins);  // M4

}  // namespace leaf_detail

// The leaf an insertion lands in, and whether the rope alone holds it (it and every node above
// it). A case that keeps one leaf (S1, E1, M1) then puts the text into the leaf's own text and
// array where the rope alone holds them too and their blocks have room (`spliceInto`, taken back
// if the insertion fails further up); otherwise it writes a new text and array into the leaf
// itself, and the old ones wait in `replaced` until the insertion has succeeded (or go back, if
// it fails further up). Where others hold the leaf, it builds a new one.
// The own text and array of a leaf that the rope alone holds, opened to take a text of m
// characters and h entries in place: where each has one owner and its block holds the result.
// Empty (false) otherwise; nothing is changed then.
struct LeafInPlace {
  TextEdit chars;
  LineBreaksEdit entries;  // empty where k + h is 0: the array stays the shared empty one

  explicit operator bool() const noexcept { return static_cast<bool>(chars); }
};

[[nodiscard, gnu::always_inline]] inline LeafInPlace openLeafInPlace(Leaf& own, std::int32_t m,
                                                                     std::int32_t h) noexcept {
  const std::int32_t k = own.lineBreaks.count();
  LineBreaksEdit entries;
  if (k + h > 0) {
    entries = own.lineBreaks.editInPlace(k + h);
    if (!entries) return {};
  }
  return {own.text.editInPlace(own.text.length() + m), entries};
}

struct LandingLeaf {
  const Leaf& leaf;
  Leaf* own;  // the leaf, where the rope alone holds it: changed only through this
  leaf_detail::LeafContent replaced{};
  bool changed = false;  // the leaf holds a new text and array; `replaced` the old ones
  LeafInPlace spliced{};  // open where the text went into the leaf's own, as `splice` says
  SpliceInPlace splice{};

  // The leaf T[0, p) ++ s ++ T[p, n) with its array, made in the leaf's own text and array where
  // the rope alone holds them and their blocks hold the result; false, with nothing changed,
  // otherwise. Requires the fit test on n + m characters and k + h entries passed (so no entry
  // leaves 32 bits) and 0 <= p <= n.
  [[nodiscard, gnu::always_inline]] bool spliceInto(std::int32_t p, const Insertion& ins) noexcept {
    if (own == nullptr) return false;
    const LeafInPlace opened = openLeafInPlace(*own, ins.chars, ins.entries);
    if (!opened) return false;
    splice = spliceInPlace(opened.chars, leaf.text.length(), opened.entries,
                           leaf.lineBreaks.count(), p, ins.text, ins.textBreaks);
    spliced = opened;
    return true;
  }

  // Swaps the leaf's text and array with those in `replaced`.
  void swapContent() noexcept {
    swap(own->text, replaced.text);
    swap(own->lineBreaks, replaced.lineBreaks);
  }
  // Puts the old text and array back into the leaf, when the insertion has failed.
  void undoChange() noexcept {
    if (spliced) unspliceInPlace(spliced.chars, spliced.entries, splice);
    if (changed) swapContent();
    changed = false;
    spliced = {};
  }
};

namespace leaf_detail {
// `SameShape`, the leaf T[0, p) ++ s ++ T[p, n) of S1, E1 or M1: the landing leaf itself where
// the rope alone holds it, its own text and array taking the text where they can
// (`spliceInto`), or the `content` that `build` makes; a new leaf of that content otherwise.
template <class Build>
[[nodiscard, gnu::always_inline]] inline InsertResult keepLeaf(LandingLeaf& at, std::int32_t p,
                                                               const Insertion& ins,
                                                               Build build) {
  if (at.spliceInto(p, ins)) [[likely]]
    return {InsertOutcome::SameShape, PathNode::inPlace(*at.own)};
  LeafContent content = build();
  if (at.own != nullptr) [[likely]] {
    swap(at.replaced.text, content.text);
    swap(at.replaced.lineBreaks, content.lineBreaks);
    at.swapContent();
    at.changed = true;
    return {InsertOutcome::SameShape, PathNode::inPlace(*at.own)};
  }
  return {InsertOutcome::SameShape,
          makeLeaf(std::move(content.text), std::move(content.lineBreaks))};
}
}  // namespace leaf_detail

// The insertion into the landing leaf. A cut inside the leaf is tested first, as it is by far
// the most common; the three ranges do not overlap, so the case taken is the one the order S,
// E, M gives.
template <class Probe>
[[nodiscard, gnu::always_inline]] inline InsertResult insertIntoLeaf(
    LandingLeaf& at, std::int32_t position, const ProbedInsertion<Probe>& ins) {
  using namespace leaf_detail;
  const Leaf& leaf = at.leaf;
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  if (position > 0 && position < n) [[likely]] {
    const std::int32_t p = position;
    if (fitsInLeaf(n, m, k, h)) [[likely]] {
      ins.probe.leafCase(LeafCase::M1);
      return keepLeaf(at, p, ins, [&] { return joinedInside(leaf, p, ins); });
    }
    const std::int32_t b = splitCount(leaf.lineBreaks, p);
    if (fitsInLeaf(p, m, b, h)) {
      ins.probe.leafCase(LeafCase::M2);
      return {InsertOutcome::Split, splitJoiningBefore(leaf, p, b, ins)};
    }
    if (fitsInLeaf(n - p, m, k - b, h)) {
      ins.probe.leafCase(LeafCase::M3);
      return {InsertOutcome::Split, splitJoiningAfter(leaf, p, b, ins)};
    }
    ins.probe.leafCase(LeafCase::M4);
    return {InsertOutcome::Split, splitIntoThree(leaf, p, b, ins)};
  }
  if (position <= 0) {
    if (fitsInLeaf(n, m, k, h)) {
      ins.probe.leafCase(LeafCase::S1);
      return keepLeaf(at, 0, ins, [&] { return joinedAtStart(leaf, ins); });
    }
    ins.probe.leafCase(LeafCase::S2);
    return {InsertOutcome::Split, pairAtStart(leaf, ins)};
  }
  if (fitsInLeaf(n, m, k, h)) {
    ins.probe.leafCase(LeafCase::E1);
    return keepLeaf(at, n, ins, [&] { return joinedAtEnd(leaf, ins); });
  }
  ins.probe.leafCase(LeafCase::E2);
  return {InsertOutcome::Split, pairAtEnd(leaf, ins)};
}

// The insertion into a leaf that others may hold: every case builds new nodes.
template <class Probe>
[[nodiscard]] InsertResult insertIntoLeaf(const Leaf& leaf, std::int32_t position,
                                          const ProbedInsertion<Probe>& ins) {
  LandingLeaf at{leaf, nullptr};
  return insertIntoLeaf(at, position, ins);
}
