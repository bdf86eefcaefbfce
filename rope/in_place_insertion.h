// The programs' insertion: `rope = insert(std::move(rope), ...)` turns the rope into its successor in
// place, since the old rope is dropped there anyway.
//
// Nearly every insertion of a replay takes M1 (the text joins the leaf) and leaves every node of
// the path with the shape it had: building the successor beside the old rope then makes one new
// node per level that differs from the old one only in its counts and in the child on the path,
// and dropping the old rope frees the old nodes straight after. Where the rope alone holds the
// path, the insertion writes those counts into the old nodes and the joined text and array into
// the old leaf instead, and leaves the nodes where they are. The rope it ends with is the one
// `insert` makes, node for node; any other insertion is built by `insert` itself.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "rope/leaf_insert.h"
#include "rope/line_rope.h"
#include "rope/measure.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

namespace rope_detail {

// A node of a path that the rope alone holds, for changing in place.
inline BinaryNode& ownBinary(const RopeNode& node) noexcept {
  return const_cast<BinaryNode&>(static_cast<const BinaryNode&>(node));
}

// Takes back the counts that an insertion of `chars` characters with `entries` entries at
// `position` raised on its way from `root` down to `stop` (not included): where it went left,
// `leftChars` now exceeds the old count by `chars`, and `position` is below the old count;
// where it went right, the count is the old one and `position` at least that.
[[gnu::cold, gnu::noinline]] inline void lowerRaisedCounts(const RopeNode& root,
                                                           std::int32_t position,
                                                           std::int32_t chars,
                                                           std::int32_t entries,
                                                           const RopeNode* stop) noexcept {
  const RopeNode* at = &root;
  while (at != stop) {
    if (at->kind != NodeKind::Binary) {
      at = static_cast<const UnaryNode&>(*at).child.get();
      continue;
    }
    BinaryNode& binary = ownBinary(*at);
    if (position < binary.leftChars - chars) {
      binary.leftChars -= chars;
      binary.leftLineBreaks -= entries;
      at = binary.left.get();
    } else {
      position -= binary.leftChars;
      at = binary.right.get();
    }
  }
}

// Whether the insertion of `chars` characters with `entries` entries at `position` into `leaf`,
// reached from `parent` (null at the root) on its `wentRight` side, takes M1 and keeps the
// path's shape: the cut is inside the leaf, the joined leaf fits, and it does not join its
// sibling. Raises nothing: a test that would raise answers false.
[[gnu::always_inline]] inline bool takesM1KeepingShape(const Leaf& leaf, std::int32_t position,
                                                       std::int32_t chars, std::int32_t entries,
                                                       const RopeNode* parent, bool wentRight) {
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  if (position <= 0 || position >= n) return false;
  if (answerOfFitTest(n, chars, k, entries) != FitAnswer::Fits) return false;
  if (parent == nullptr || parent->kind != NodeKind::Binary) return true;
  const BinaryNode& binary = static_cast<const BinaryNode&>(*parent);
  const RopeNode& sibling = wentRight ? *binary.left : *binary.right;
  if (sibling.kind != NodeKind::Leaf) return true;
  // Within the leaf limits, n + chars and k + entries fit 32 bits.
  const Leaf& other = static_cast<const Leaf&>(sibling);
  return answerOfFitTest(other.text.length(), n + chars, other.lineBreaks.count(), k + entries) ==
         FitAnswer::TooBig;
}

// M1 in place, when the insertion takes it and keeps the path's shape on a path that `rope`
// alone holds; returns whether it did. The descent raises the counts as it goes: after a left
// child by the inserted text's, after a right child to `measure` of the left subtree, as
// B(left, r) measures it; a unary node keeps its child, which stays the same node. At the leaf
// the joined text and array replace the old ones. When the insertion turns out to take another
// way, or anything raises, the counts raised so far are taken back first, so the rope is left
// as it was.
template <class Probe>
[[gnu::noinline, gnu::flatten]] bool joinInsideInPlace(LineRope& rope, std::int32_t position,
                                                       const ProbedInsertion<Probe>& ins) {
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  if (m <= 0) return false;
  // The counts raised are those where the descent goes left, each in the left subtree of the
  // one above, so the first is the largest. A count up to `raisable` takes either raise.
  const std::int32_t raisable = INT32_MAX - std::max(m, h);
  const RopeNode& root = *rope.root();
  const RopeNode* at = &root;
  const RopeNode* parent = nullptr;
  bool wentRight = false;
  std::int32_t p = position;
  try {
    for (;;) {
      if (at->owners != 1) break;
      const NodeKind kind = at->kind;
      if (kind == NodeKind::Binary) {
        BinaryNode& binary = ownBinary(*at);
        parent = at;
        if (p < binary.leftChars) {
          if ((binary.leftChars | binary.leftLineBreaks) > raisable) [[unlikely]]
            break;
          binary.leftChars += m;
          binary.leftLineBreaks += h;
          wentRight = false;
          at = binary.left.get();
        } else {
          p = checkedSub(p, binary.leftChars);
          const RopeMeasure counts = measure(*binary.left);
          binary.leftChars = counts.chars;
          binary.leftLineBreaks = counts.lineBreaks;
          wentRight = true;
          at = binary.right.get();
        }
        continue;
      }
      if (kind == NodeKind::Unary) {
        parent = at;
        wentRight = false;
        at = static_cast<const UnaryNode&>(*at).child.get();
        continue;
      }
      if (kind != NodeKind::Leaf) break;
      const Leaf& leaf = static_cast<const Leaf&>(*at);
      if (!takesM1KeepingShape(leaf, p, m, h, parent, wentRight)) break;
      ins.probe.leafCase(LeafCase::M1);
      leaf_detail::LeafContent joined = leaf_detail::joinedInside(leaf, p, ins);
      Leaf& target = const_cast<Leaf&>(leaf);
      target.text = std::move(joined.text);
      target.lineBreaks = std::move(joined.lineBreaks);
      return true;
    }
  } catch (...) {
    lowerRaisedCounts(root, position, m, h, at);
    throw;
  }
  lowerRaisedCounts(root, position, m, h, at);
  return false;
}

}  // namespace rope_detail

// Turns `rope` into insert(rope, text, lineBreaks, position), the counters going to `probe`:
// in place where the rope alone holds the path and the insertion takes M1 keeping the path's
// shape, otherwise built by `insert` beside the old rope, which it then replaces. Either way
// the rope ends as `insert` would leave it, and a failure leaves it as it was. `text` and
// `lineBreaks` must be held by someone besides `rope`.
template <class Probe = NoProbe>
void insertInPlace(LineRope& rope, const Text& text, const LineBreaks& lineBreaks,
                   std::int32_t position, Probe probe = {}) {
  const ProbedInsertion<Probe> ins{{text, lineBreaks, text.length(), lineBreaks.count()}, probe};
  if (rope_detail::joinInsideInPlace(rope, position, ins)) [[likely]]
    return;
  rope = insert(rope, text, lineBreaks, position, probe);
}

// `insert` of a rope handed over (`rope = insert(std::move(rope), ...)`, as the programs do):
// the rope itself is turned into its successor, in place, and moved out as the result.
template <class Probe = NoProbe>
[[nodiscard]] LineRope insert(LineRope&& rope, const Text& text, const LineBreaks& textBreaks,
                              std::int32_t position, Probe probe = {}) {
  insertInPlace(rope, text, textBreaks, position, probe);
  return std::move(rope);
}
