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

// Descends by the cached left counts (a position equal to `leftChars` goes right), inserts at
// the leaf and rebuilds every node of the path on the way back up. Any position is accepted: a
// negative one reaches the first leaf, one beyond the end the last.
// The result is written to `result` (which holds no node), the one slot that every level of the
// path rebuilds in place. The descent keeps its path in a `DescentPath`, not on the call stack.
// Everything the common cases call is inlined into this one function (`flatten`): the rare
// cases are calls to functions defined out of line.
template <class Probe>
[[gnu::flatten]] void insertInto(const RopeNode& node, std::int32_t position, const ProbedInsertion<Probe>& ins,
                InsertResult& result) {
  DescentPath path;
  const RopeNode* at = &node;
  for (;;) {
    const NodeKind kind = at->kind;
    if (kind == NodeKind::Binary) {
      const BinaryNode& binary = static_cast<const BinaryNode&>(*at);
      if (position < binary.leftChars) {
        path.push(at, false);
        at = binary.left.get();
      } else {
        position = checkedSub(position, binary.leftChars);
        path.push(at, true);
        at = binary.right.get();
      }
      continue;
    }
    if (kind == NodeKind::Unary) {
      path.push(at, false);
      at = static_cast<const UnaryNode&>(*at).child.get();
      continue;
    }
    if (kind != NodeKind::Leaf) [[unlikely]]
      raiseAuxConstructor();
    break;
  }
  insertIntoLeaf(static_cast<const Leaf&>(*at), position, ins, result);
  while (!path.empty()) {
    const DescentStep step = path.pop();
    const RopeNode& parent = step.node();
    if (parent.kind != NodeKind::Binary) {
      rebuildUnary(result);
      continue;
    }
    const BinaryNode& binary = static_cast<const BinaryNode&>(parent);
    const bool sameShape = result.outcome == InsertOutcome::SameShape;
    if (!step.wentRight()) {
      rebuildAfterLeft(binary.leftChars, binary.leftLineBreaks, binary.right, ins.chars,
                       ins.entries, result);
      if (sameShape && result.outcome == InsertOutcome::Merged) ins.probe.joinAfterLeft();
    } else {
      rebuildAfterRight(binary.left, result);
      if (sameShape && result.outcome == InsertOutcome::Merged) ins.probe.joinAfterRight();
    }
  }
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
