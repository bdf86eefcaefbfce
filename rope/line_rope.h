// `LineRope`: a persistent text as a tree of leaves, each leaf a piece of the text with the
// line-break array of that piece. Every `BinaryNode` caches the characters and entries of its
// left subtree, so an insertion finds its leaf in one descent by position.
//
// Invariants of every rope `insert` returns (checked by `verify`, rope_verify.h):
//   - every `BinaryNode` holds the true counts of its `left` subtree;
//   - no temporary node (`LeafPair`, `TernaryNode`) occurs anywhere;
//   - every leaf's array holds, strictly ascending and counted from 0 at the leaf's first
//     character, offsets of line-break characters of its text, a carriage return always among
//     them (arrays are cut, joined and shifted, never recomputed from text).
// Leaves need not lie at one depth; a leaf's text may be empty (the empty rope's leaf, kept
// beside a first insertion that did not fit into it).
#pragma once

#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "common/failure.h"
#include "rope/descent_path.h"
#include "rope/insertion.h"
#include "rope/leaf_insert.h"
#include "rope/rebuild.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

class LineRope {
 public:
  // The empty rope: one leaf with the empty text and the shared empty array.
  LineRope() : root_(makeLeaf(Text(), LineBreaks())) {}
  // Requires `root` to be a permanent node that keeps the invariants above.
  explicit LineRope(NodeRef root) noexcept : root_(std::move(root)) {}

  const NodeRef& root() const noexcept { return root_; }

 private:
  NodeRef root_;
};

namespace rope_detail {

// The insertion at the leaf, with the joins and cuts of the common case inline (`flatten`).
template <class Probe>
[[gnu::noinline, gnu::flatten]] void insertAtLeaf(const Leaf& leaf, std::int32_t position,
                                                  const ProbedInsertion<Probe>& ins,
                                                  InsertResult& r) {
  insertIntoLeaf(leaf, position, ins, r);
}

// One level of the way up by the full tables, out of line, for a result that the common rows
// of `rebuildPath` have already turned down (so their tests are not made again).
template <class Probe>
[[gnu::noinline]] InsertResult rebuildStepInFull(DescentStep step,
                                                 const ProbedInsertion<Probe>& ins,
                                                 InsertResult r) {
  const RopeNode& parent = step.node();
  if (parent.kind != NodeKind::Binary) return rebuild_detail::unary(std::move(r));
  const BinaryNode& binary = static_cast<const BinaryNode&>(parent);
  const bool sameShape = r.outcome == InsertOutcome::SameShape;
  if (!step.wentRight()) {
    r = rebuild_detail::afterLeft(binary.leftChars, binary.leftLineBreaks, binary.right,
                                  ins.chars, ins.entries, std::move(r));
    if (sameShape && r.outcome == InsertOutcome::Merged) ins.probe.joinAfterLeft();
  } else {
    r = rebuild_detail::afterRight(binary.left, std::move(r));
    if (sameShape && r.outcome == InsertOutcome::Merged) ins.probe.joinAfterRight();
  }
  return r;
}

// The way back up: the nodes of steps [bottom, top) rebuilt from the top one down to `bottom`,
// each from the result the level below left in `r`. The common rows are taken here; every
// other case goes to `rebuildStepInFull`.
//
// Once the result is a `SameShape` node that is not a leaf (typically from the leaf's parent
// on), every level above takes a common row and the result stays such a node: a join needs a
// leaf, and these rows keep the outcome. The second loop takes those levels without testing.
// Built without the straight-line vectorizer, which otherwise packs a new node's two child
// pointers into a vector register on their way to memory: more instructions, not fewer.
template <class Probe>
[[gnu::noinline, gnu::optimize("no-tree-slp-vectorize")]] void rebuildPath(
    const DescentStep* bottom, const DescentStep* top, const ProbedInsertion<Probe>& ins,
    InsertResult& result) {
  using namespace rebuild_detail;
  InsertResult r = std::move(result);  // local, so that its node can stay in a register
  const std::int32_t chars = ins.chars;
  const std::int32_t entries = ins.entries;
  while (top != bottom &&
         (r.outcome != InsertOutcome::SameShape || r.node.kind() == NodeKind::Leaf)) {
    const DescentStep step = *--top;
    const RopeNode& parent = step.node();
    if (parent.kind == NodeKind::Binary) {
      const BinaryNode& binary = static_cast<const BinaryNode&>(parent);
      if (r.outcome == InsertOutcome::SameShape) {
        if (!step.wentRight()) {
          if (!joinsWith(*r.node, *binary.right)) {
            sameShapeAfterLeft(binary.leftChars, binary.leftLineBreaks, *binary.right, chars,
                               entries, r.node);
            continue;
          }
        } else if (!joinsWith(*binary.left, *r.node)) {
          binaryAfterRight(*binary.left, r.node);
          continue;
        }
      } else if (r.outcome == InsertOutcome::Split && !r.node->isTemporary()) {
        // Split, B(r, right) or B(left, r): a split absorbed below travels up to the root.
        if (!step.wentRight()) {
          splitAfterLeft(*binary.right, r.node);
        } else {
          binaryAfterRight(*binary.left, r.node);
        }
        continue;
      }
    } else if (r.outcome != InsertOutcome::Split || !r.node->isTemporary()) {
      wrapInUnary(r.node);  // the same outcome, U(r)
      continue;
    }
    r = rebuildStepInFull(step, ins, std::move(r));
  }
  // From here on the outcome stays `SameShape`: only the node travels.
  NodeRef node = std::move(r.node);
  while (top != bottom) {
    const DescentStep step = *--top;
    const RopeNode& parent = step.node();
    if (parent.kind != NodeKind::Binary) {
      wrapInUnary(node);
    } else if (!step.wentRight()) {
      const BinaryNode& binary = static_cast<const BinaryNode&>(parent);
      sameShapeAfterLeft(binary.leftChars, binary.leftLineBreaks, *binary.right, chars, entries,
                         node);
    } else {
      binaryAfterRight(*static_cast<const BinaryNode&>(parent).left, node);
    }
  }
  r.node = std::move(node);
  result = std::move(r);
}

// Descends by the cached left counts (a position equal to `leftChars` goes right) from `node`
// to a leaf, pushing the path onto `path` from `top` on, and returns the leaf with `top` and
// `position` (now relative to the leaf) moved on. Any position is accepted: a negative one
// reaches the first leaf, one beyond the end the last.
[[gnu::always_inline]] inline const Leaf& descend(const RopeNode& node, std::int32_t& position,
                                                  DescentPath& path, DescentStep*& top) {
  DescentStep* limit = path.limit();
  const RopeNode* at = &node;
  for (;;) {
    const NodeKind kind = at->kind;
    if (top == limit) [[unlikely]] {
      top = path.grow(top);
      limit = path.limit();
    }
    if (kind == NodeKind::Binary) {
      const BinaryNode& binary = static_cast<const BinaryNode&>(*at);
      if (position < binary.leftChars) {
        *top++ = DescentStep(at, false);
        at = binary.left.get();
      } else {
        position = checkedSub(position, binary.leftChars);
        *top++ = DescentStep(at, true);
        at = binary.right.get();
      }
      continue;
    }
    if (kind == NodeKind::Unary) {
      *top++ = DescentStep(at, false);
      at = static_cast<const UnaryNode&>(*at).child.get();
      continue;
    }
    if (kind != NodeKind::Leaf) [[unlikely]]
      raiseAuxConstructor();
    return static_cast<const Leaf&>(*at);
  }
}

}  // namespace rope_detail

// Inserts at the leaf the descent reaches and rebuilds every node of the path on the way back
// up. The result is written to `result` (which holds no node), the one slot that every level of
// the path rebuilds in place. The descent keeps its path in a `DescentPath`, not on the call
// stack.
template <class Probe>
void insertInto(const RopeNode& node, std::int32_t position, const ProbedInsertion<Probe>& ins,
                InsertResult& result) {
  DescentPath path;
  DescentStep* top = path.begin();
  const Leaf& leaf = rope_detail::descend(node, position, path, top);
  rope_detail::insertAtLeaf(leaf, position, ins, result);
  rope_detail::rebuildPath(path.begin(), top, ins, result);
}

// The rope with `text` (non-empty, with its array `lineBreaks`) inserted before `position`.
// `rope` is left as it was and shares every untouched subtree, text and array with the result.
template <class Probe = NoProbe>
[[nodiscard]] LineRope insert(const LineRope& rope, const Text& text, const LineBreaks& lineBreaks,
                              std::int32_t position, Probe probe = {}) {
  const ProbedInsertion<Probe> ins{{text, lineBreaks, text.length(), lineBreaks.count()}, probe};
  InsertResult top;
  insertInto(*rope.root(), position, ins, top);
  if (top.outcome == InsertOutcome::Merged && top.node.kind() == NodeKind::Unary)
    probe.mergedUnaryAtRoot();
  return LineRope(resolveRoot(std::move(top)));
}
