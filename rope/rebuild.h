// The way back up: each node on an insertion's path is rebuilt from what its child reported.
//
// Temporary nodes are absorbed one level above the leaf that made them, two sibling leaves that
// fit together are joined (a `SameShape` result becomes `Merged` there and only there), a
// subtree that lost a level after a join is restructured, and the cached counts are renewed.
// `Split` and `Merged` travel on up to the root once they have arisen. The rules are those of a
// 1-2 brother tree adapted to leaves that carry text; the functions below hold all of them, and
// no other restructuring happens. Notation: B(x, y) = `makeBinary`, U(x) = a new `UnaryNode`,
// <x, y> = a `BinaryNode` with `left` x and `right` y.
//
// Every step replaces the child's result `r` (a node just built, which is taken apart where the
// rules do so) with its own, and shares every other subtree with the old rope. Nothing is copied
// outside the path; each step allocates a constant number of nodes.
#pragma once

#include <cstdint>

#include "rope/measure.h"
#include "rope/rope_node.h"

// Leaf(text of a ++ text of b, array of a ++ (array of b + length of a's text)).
[[nodiscard]] NodeRef joinLeaves(const Leaf& a, const Leaf& b);

// For a `BinaryNode` with counts `leftChars`/`leftLineBreaks` and subtree `right` whose `left`
// was replaced by `r`, after inserting `chars` characters with `entries` entries. In order:
//   SameShape  r, right leaves that fit together     Merged, joinLeaves(r, right)
//   SameShape  otherwise                             SameShape, <r, right> with the counts
//                                                    plus chars and entries (not measured)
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
inline void rebuildAfterLeft(std::int32_t leftChars, std::int32_t leftLineBreaks,
                             const NodeRef& right, std::int32_t chars, std::int32_t entries,
                             InsertResult& r);

// For a `BinaryNode` with subtree `left` whose `right` was replaced by `r`. In order:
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
inline void rebuildAfterRight(const NodeRef& left, InsertResult& r);

// For a `UnaryNode` whose child was replaced by `r`:
//   SameShape or Merged   the same outcome, U(r)
//   Split  r = LeafPair(1, 2)     Split, <Leaf 1, Leaf 2> with the counts of piece 1
//   Split  r = Ternary(x, y, z)   Split, B(B(x, y), U(z))
//   Split  r permanent            Split, U(r)
inline void rebuildUnary(InsertResult& r);

// The new root from what the insertion into the old root reported:
//   Merged  r = U(x): x (the rope loses its unary top); otherwise r
//   Split   r = LeafPair: as in rebuildUnary; r = Ternary(x, y, z): B(B(x, y), U(z)); else r
//   SameShape  r
[[nodiscard]] inline NodeRef resolveRoot(InsertResult r);

// Each table in full, out of line. The inline functions below take the common rows on the
// spot (`SameShape` without a join, the unary wrap) and hand every other case to these.
namespace rebuild_detail {
[[nodiscard]] InsertResult afterLeft(std::int32_t leftChars, std::int32_t leftLineBreaks,
                                     const NodeRef& right, std::int32_t chars, std::int32_t entries,
                                     InsertResult r);
[[nodiscard]] InsertResult afterRight(const NodeRef& left, InsertResult r);
[[nodiscard]] InsertResult unary(InsertResult r);
[[nodiscard]] NodeRef resolveRootOfChange(InsertResult r);

// True when a `SameShape` result `r` beside `sibling` is joined into one leaf: both are leaves
// that fit together.
[[gnu::always_inline]] inline bool joinsWith(const RopeNode& r, const RopeNode& sibling) {
  return r.kind == NodeKind::Leaf && sibling.kind == NodeKind::Leaf &&
         fitTogether(static_cast<const Leaf&>(r), static_cast<const Leaf&>(sibling));
}

// The common rows, inline. Each replaces the result's node `r` with its new parent, into which
// the node's owner moves; the sibling gains an owner.

// `SameShape` after a left child, no join: <r, right> with the counts plus the inserted text's
// (the left subtree gained exactly its characters and entries), not measured.
[[gnu::always_inline]] inline void sameShapeAfterLeft(std::int32_t leftChars,
                                                      std::int32_t leftLineBreaks,
                                                      const RopeNode& right, std::int32_t chars,
                                                      std::int32_t entries, NodeRef& r) {
  const std::int32_t newChars = checkedAdd(leftChars, chars);
  const std::int32_t newBreaks = checkedAdd(leftLineBreaks, entries);
  checkRetainable(right);
  void* block = allocateBlock(sizeof(BinaryNode));
  r.resetReleased(placeBinary(block, newChars, newBreaks, r.release(), addOwner(right)));
}

// B(left, r) for a shared `left`: `SameShape` after a right child without a join, and `Split`
// after a right child whose result is already permanent. As in B, `left` is taken as an owner
// (its count checked) before it is measured.
[[gnu::always_inline]] inline void binaryAfterRight(const RopeNode& left, NodeRef& r) {
  checkRetainable(left);
  const RopeMeasure counts = measure(left);
  void* block = allocateBlock(sizeof(BinaryNode));
  r.resetReleased(placeBinary(block, counts.chars, counts.lineBreaks, addOwner(left), r.release()));
}

// B(r, right) for a shared `right`: `Split` after a left child whose result is already
// permanent.
[[gnu::always_inline]] inline void splitAfterLeft(const RopeNode& right, NodeRef& r) {
  checkRetainable(right);
  const RopeMeasure counts = measure(*r);
  void* block = allocateBlock(sizeof(BinaryNode));
  r.resetReleased(
      placeBinary(block, counts.chars, counts.lineBreaks, r.release(), addOwner(right)));
}

// Below a unary node, any outcome but a `Split` with a temporary node: the same outcome, U(r).
[[gnu::always_inline]] inline void wrapInUnary(NodeRef& r) {
  void* block = allocateBlock(sizeof(UnaryNode));
  r.resetReleased(new (block) UnaryNode(NodeRef::adopt(r.release())));
}
}  // namespace rebuild_detail

[[gnu::always_inline]] inline void rebuildAfterLeft(std::int32_t leftChars,
                                                    std::int32_t leftLineBreaks,
                                                    const NodeRef& right, std::int32_t chars,
                                                    std::int32_t entries, InsertResult& r) {
  if (r.outcome == InsertOutcome::SameShape && !rebuild_detail::joinsWith(*r.node, *right))
      [[likely]] {
    rebuild_detail::sameShapeAfterLeft(leftChars, leftLineBreaks, *right, chars, entries, r.node);
    return;
  }
  r = rebuild_detail::afterLeft(leftChars, leftLineBreaks, right, chars, entries, std::move(r));
}

[[gnu::always_inline]] inline void rebuildAfterRight(const NodeRef& left, InsertResult& r) {
  if (r.outcome == InsertOutcome::SameShape && !rebuild_detail::joinsWith(*left, *r.node))
      [[likely]] {
    rebuild_detail::binaryAfterRight(*left, r.node);
    return;
  }
  r = rebuild_detail::afterRight(left, std::move(r));
}

[[gnu::always_inline]] inline void rebuildUnary(InsertResult& r) {
  if (r.outcome != InsertOutcome::Split) [[likely]] {
    rebuild_detail::wrapInUnary(r.node);
    return;
  }
  r = rebuild_detail::unary(std::move(r));
}

[[gnu::always_inline]] inline NodeRef resolveRoot(InsertResult r) {
  if (r.outcome == InsertOutcome::SameShape) [[likely]]
    return std::move(r.node);
  return rebuild_detail::resolveRootOfChange(std::move(r));
}
