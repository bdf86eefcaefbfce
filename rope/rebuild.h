// The way back up: each node on an insertion's path is rebuilt from what its child reported.
//
// Temporary nodes are absorbed one level above the leaf that made them, two sibling leaves that
// fit together are joined (a `SameShape` result becomes `Merged` there and only there), a
// subtree that lost a level after a join is restructured, and the cached counts are renewed.
// `Split` and `Merged` travel on up to the root once they have arisen. The rules are those of a
// 1-2 brother tree adapted to leaves that carry text; the four tables below hold all of them,
// each row once, and no other restructuring happens. Notation: B(x, y) = `makeBinary`, U(x) = a
// new `UnaryNode`, <x, y> = a `BinaryNode` with `left` x and `right` y.
//
// Every row replaces the child's result r with its own and shares every other subtree with the
// old rope; nothing outside the path is copied, and each row makes a constant number of nodes.
// Where a row's result keeps the path's node with only its counts and its child on the path
// renewed (<r, right>, B(r, right), B(left, r), U(r)), that node is reused in place when the
// rope alone holds it (`keepBinary`, `keepUnary`); otherwise, and for every other row, new nodes
// are built.
//
// The counts such a kept node caches are those of its left subtree after the insertion, whichever
// of these rows keeps it (`leftCountsAfter`): the rows that measure find what the inserted text
// adds to the old ones. So the descent writes them into every node that the rope alone holds as
// it passes it, and the rows reuse them; a row that measures still measures. A result that has
// settled in place (`SameShape`, a node of the path above the leaf) then changes nothing above
// it, and the way up ends there. Each row tests, measures and allocates before it changes a node
// in place, and records the child it replaces in its step, so a failure further up can take it
// back.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "rope/descent_path.h"
#include "rope/insert_result.h"
#include "rope/insertion.h"
#include "rope/measure.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

// Leaf(text of a ++ text of b, array of a ++ (array of b + length of a's text)).
[[nodiscard]] NodeRef joinLeaves(const Leaf& a, const Leaf& b);

// The counts of the left subtree of the path's `BinaryNode` `node` once the insertion has
// passed it: after a left child those of the old left subtree raised by the inserted text's (the
// subtree gained exactly its characters and entries: not measured), after a right child the
// measure of `left`, as B(left, r) measures it. `left` is then the node's own, unchanged, and its
// measure is what the node caches: the counts are read from the node, not measured again.
[[nodiscard]] inline RopeMeasure leftCountsAfter(const BinaryNode& node, bool wentRight,
                                                 const Insertion& ins);
// Writes `leftCountsAfter` into `node`, which the rope alone holds, as the descent passes it.
inline void writeLeftCountsAfter(BinaryNode& node, bool wentRight, const Insertion& ins);
// Takes back what `writeLeftCountsAfter` wrote into `node`, when the insertion fails: after a
// left child the inserted text's counts; after a right child it wrote nothing.
inline void restoreLeftCounts(BinaryNode& node, bool wentRight, const Insertion& ins) noexcept;

// The path's node at `step` with `r` as its child on the path and `counts`, those of the new left
// subtree: the node itself where the rope alone holds it (the descent has already written these
// counts into it), a new one sharing its other child otherwise. `r` becomes the node kept.
inline void keepBinary(DescentStep& step, RopeMeasure counts, PathNode& r);
// The same with `leftCountsAfter`, which for the node itself the descent has already found.
inline void keepBinaryOnPath(DescentStep& step, const Insertion& ins, PathNode& r);
// The path's `UnaryNode` at `step` with `r` as its child, the same way.
inline void keepUnary(DescentStep& step, PathNode& r);

// The way up at the path's `BinaryNode` at `step`: the table of the side the descent took,
// below; `r` becomes the level's result. The two `SameShape` rows of both tables are the same but
// for the side: `sameShapeAfterChild`, inline. The `Split` and `Merged` rows of each are
// `rebuildAfterLeft` and `rebuildAfterRight`, out of line: they are rare.
template <class Probe>
inline void rebuildAfterChild(DescentStep& step, const ProbedInsertion<Probe>& ins,
                              InsertResult& r);

// For the path's `BinaryNode` at `step`, with counts lc/lb and subtree `right`, whose `left` was
// replaced by r, after inserting m characters with h entries. In order:
//   SameShape  r, right leaves that fit together     Merged, joinLeaves(r, right)
//   SameShape  otherwise                             SameShape, <r, right> with the counts
//                                                    lc + m, lb + h (not measured)
//   Split      r = LeafPair(1, 2)                    Split, Ternary(Leaf 1, Leaf 2, right)
//   Split      r = Ternary(x, y, z), right = U(w)    Split, B(B(x, y), B(z, w))
//   Split      r = Ternary(x, y, z)                  Split, Ternary(B(x, y), U(z), right)
//   Split      r permanent                           Split, B(r, right)
//   Merged     r = U(U(t1)), right = <U(t2), t3>, t3 binary     Merged, U(B(B(t1, t2), t3))
//   Merged     r = U(U(t1)), right = <<x, y>, U(t4)>            Merged, U(B(B(t1, x), B(y, t4)))
//   Merged     r = U(U(t1)), right = <x, y>, x and y binary     Merged, B(B(U(t1), x), U(y))
//                                                               (U(t1) is r's own child)
//   Merged     r = U(x), right = U(y)                Merged, U(B(x, y))
//   Merged     otherwise                             Merged, B(r, right)
// The `Split` and `Merged` rows; the function owns the node it is handed until it hands it on,
// and says in `row` which row it took.
[[nodiscard]] InsertResult rebuildAfterLeft(DescentStep& step, InsertResult r, RebuildRow& row);

// For the path's `BinaryNode` at `step`, with subtree `left`, whose `right` was replaced by r.
// In order:
//   SameShape  left, r leaves that fit together      Merged, joinLeaves(left, r)
//   SameShape  otherwise                             SameShape, B(left, r)
//   Split      r = LeafPair(1, 2)                    Split, Ternary(left, Leaf 1, Leaf 2)
//   Split      r = Ternary(x, y, z), left = U(w)     Split, B(B(w, x), B(y, z))
//   Split      r = Ternary(x, y, z)                  Split, Ternary(left, U(x), B(y, z))
//   Split      r permanent                           Split, B(left, r)
//   Merged     left = <x, y>, x and y binary, r = U(U(t))       Merged, B(U(x), B(y, U(t)))
//                                                               (U(t) is r's own child)
//   Merged     left = <t1, U(t2)>, t1 binary, r = U(U(t3))      Merged, U(<t1, B(t2, t3)>) with
//                                                               the counts cached in `left`
//   Merged     left = <U(t1), <t2, t3>>, r = U(U(t4))           Merged, U(B(B(t1, t2), B(t3, t4)))
//   Merged     otherwise                             Merged, B(left, r)
// The `Split` and `Merged` rows, as `rebuildAfterLeft`.
[[nodiscard]] InsertResult rebuildAfterRight(DescentStep& step, InsertResult r, RebuildRow& row);

// For the path's `UnaryNode` at `step`, whose child was replaced by r:
//   SameShape or Merged   the same outcome, U(r)
//   Split  r = LeafPair(1, 2)     Split, <Leaf 1, Leaf 2> with the counts of piece 1
//   Split  r = Ternary(x, y, z)   Split, B(B(x, y), U(z))
//   Split  r permanent            Split, U(r)
template <class Probe>
inline void rebuildUnary(DescentStep& step, const ProbedInsertion<Probe>& ins, InsertResult& r);

// The new root from what the insertion into the old root reported:
//   Merged  r = U(x): x (the rope loses its unary top); otherwise r
//   Split   r = LeafPair: as in rebuildUnary; r = Ternary(x, y, z): B(B(x, y), U(z)); else r
//   SameShape  r
// `row` is the row taken.
[[nodiscard]] inline PathNode resolveRoot(InsertResult r, RebuildRow& row);

// The row that a level takes above a result settled in place: the `SameShape` row of its table.
[[nodiscard]] inline RebuildRow settledRow(const DescentStep& step) noexcept {
  if (step.unary()) return RebuildRow::UnaryKeep;
  return step.wentRight() ? RebuildRow::RightSameShape : RebuildRow::LeftSameShape;
}

namespace rebuild_detail {
// The rows of a `Split` or `Merged` result, out of line: they are rare. Each owns the node it is
// handed until it hands it on.
// `pair` says whether the temporary node was a `LeafPair` (otherwise a `TernaryNode`).
[[nodiscard]] NodeRef absorbBelowUnary(NodeRef temporary, bool& pair);
[[nodiscard]] PathNode resolveChangedRoot(InsertResult r, RebuildRow& row);

// The child slot of the path's node at `step`, which the rope alone holds, takes `r` in place of
// its old child, which `step` keeps until the insertion has succeeded; `r` becomes that node. A
// node changed in place is already in the slot.
[[gnu::always_inline]] inline void putChild(DescentStep& step, PathNode& r) noexcept {
  if (!r.isInPlace()) [[unlikely]] {
    NodeRef& slot = step.childSlot();
    step.keepOldChild(std::move(slot));
    slot = r.take();
  }
  r = PathNode::inPlaceAboveLeaf(step.node());
}
}  // namespace rebuild_detail

[[gnu::always_inline]] inline RopeMeasure leftCountsAfter(const BinaryNode& node, bool wentRight,
                                                          const Insertion& ins) {
  if (wentRight) return cachedLeftMeasure(node);
  return {checkedAdd(node.leftChars, ins.chars), checkedAdd(node.leftLineBreaks, ins.entries)};
}

[[gnu::always_inline]] inline void writeLeftCountsAfter(BinaryNode& node, bool wentRight,
                                                       const Insertion& ins) {
  if (wentRight) return;  // the counts stay those the node caches
  const RopeMeasure counts = leftCountsAfter(node, wentRight, ins);
  node.leftChars = counts.chars;
  node.leftLineBreaks = counts.lineBreaks;
}

inline void restoreLeftCounts(BinaryNode& node, bool wentRight, const Insertion& ins) noexcept {
  if (wentRight) return;
  node.leftChars -= ins.chars;
  node.leftLineBreaks -= ins.entries;
}

[[gnu::always_inline]] inline void keepBinary(DescentStep& step, RopeMeasure counts,
                                              PathNode& r) {
  const BinaryNode& node = asBinary(step.node());
  if (step.owned()) [[likely]] {
    assert(node.leftChars == counts.chars && node.leftLineBreaks == counts.lineBreaks);
    rebuild_detail::putChild(step, r);
    return;
  }
  if (step.wentRight())
    r = PathNode::built(makeBinaryWithCounts(counts.chars, counts.lineBreaks, node.left, r.take()));
  else
    r = PathNode::built(
        makeBinaryWithCounts(counts.chars, counts.lineBreaks, r.take(), node.right));
}

[[gnu::always_inline]] inline void keepBinaryOnPath(DescentStep& step, const Insertion& ins,
                                                    PathNode& r) {
  if (step.owned()) [[likely]] {
    rebuild_detail::putChild(step, r);
    return;
  }
  keepBinary(step, leftCountsAfter(asBinary(step.node()), step.wentRight(), ins), r);
}

[[gnu::always_inline]] inline void keepUnary(DescentStep& step, PathNode& r) {
  if (step.owned()) [[likely]] {
    rebuild_detail::putChild(step, r);
    return;
  }
  r = PathNode::built(makeUnary(r.take()));
}

// The `SameShape` rows, inline: nearly every insertion takes them at every level.

namespace rebuild_detail {
// The two `SameShape` rows of both tables of a `BinaryNode`, the same but for the side:
//   - r and its sibling both leaves that fit together: joined (`left` before `right`), and the
//     result is `Merged`. A join needs leaves, so a result known to be above a leaf is not
//     tested;
//   - otherwise, after a left child <r, right>, after a right child B(left, r), with the counts
//     of `leftCountsAfter`.
template <class Probe>
[[gnu::always_inline]] inline void sameShapeAfterChild(DescentStep& step,
                                                       const ProbedInsertion<Probe>& ins,
                                                       InsertResult& r) {
  const BinaryNode& node = asBinary(step.node());
  const bool right = step.wentRight();
  const RopeNode& sibling = right ? *node.left : *node.right;
  if (!r.node.knownAboveLeaf() && joinableLeaves(*r.node, sibling)) [[unlikely]] {
    ins.probe.row(right ? RebuildRow::RightJoin : RebuildRow::LeftJoin);
    const Leaf& first = asLeaf(right ? sibling : *r.node);
    const Leaf& second = asLeaf(right ? *r.node : sibling);
    const PathNode joined = PathNode::built(joinLeaves(first, second));
    r.node.dropBuilt();
    r = {InsertOutcome::Merged, joined};
    return;
  }
  ins.probe.row(right ? RebuildRow::RightSameShape : RebuildRow::LeftSameShape);
  keepBinaryOnPath(step, ins, r.node);
}
}  // namespace rebuild_detail

template <class Probe>
[[gnu::always_inline]] inline void rebuildAfterChild(DescentStep& step,
                                                     const ProbedInsertion<Probe>& ins,
                                                     InsertResult& r) {
  if (r.outcome == InsertOutcome::SameShape) [[likely]] {
    rebuild_detail::sameShapeAfterChild(step, ins, r);
    return;
  }
  const InsertResult changed = std::exchange(r, {});
  RebuildRow row;
  r = step.wentRight() ? rebuildAfterRight(step, changed, row)
                       : rebuildAfterLeft(step, changed, row);
  ins.probe.row(row);
}

template <class Probe>
[[gnu::always_inline]] inline void rebuildUnary(DescentStep& step,
                                                const ProbedInsertion<Probe>& ins,
                                                InsertResult& r) {
  using enum InsertOutcome;
  if (r.outcome == Split && r.node->isTemporary()) [[unlikely]] {
    bool pair;
    r = {Split, rebuild_detail::absorbBelowUnary(r.node.take(), pair)};
    ins.probe.row(pair ? RebuildRow::UnarySplitPair : RebuildRow::UnarySplitTernary);
    return;
  }
  ins.probe.row(r.outcome == Split ? RebuildRow::UnarySplitPermanent : RebuildRow::UnaryKeep);
  keepUnary(step, r.node);
}

[[gnu::always_inline]] inline PathNode resolveRoot(InsertResult r, RebuildRow& row) {
  if (r.outcome == InsertOutcome::SameShape) [[likely]] {
    row = RebuildRow::RootSameShape;
    return r.node;
  }
  return rebuild_detail::resolveChangedRoot(r, row);
}
