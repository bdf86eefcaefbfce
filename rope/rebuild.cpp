#include "rope/rebuild.h"

#include "common/text_join.h"
#include "rope/break_runs.h"
#include "rope/measure.h"

namespace {

using enum InsertOutcome;

bool isBinary(const RopeNode& node) noexcept { return node.kind == NodeKind::Binary; }
bool isUnary(const RopeNode& node) noexcept { return node.kind == NodeKind::Unary; }
bool isUnaryOfUnary(const RopeNode& node) noexcept {
  return isUnary(node) && isUnary(*asUnary(node).child);
}

// The parts of a node are moved out when no one else holds it (a node just built); otherwise
// shared.

// A unary node taken apart is freed here, its child moved out: no node reaches
// `destroyRopeNode` without its children.
NodeRef takeChild(NodeRef unary) {
  if (unary.soleOwned()) {
    // `release` gives up the handle first, since the block is freed by hand below; a handle still
    // owning it would free it again.
    auto* node = &asOwn<UnaryNode>(*unary.release());
    NodeRef child = std::move(node->child);
    node->~UnaryNode();
    freeBlock(node, sizeof(UnaryNode));
    return child;
  }
  return asUnary(*unary).child;
}

struct ThreeNodes {
  NodeRef first, second, third;
};

ThreeNodes takeTernary(NodeRef ternary) {
  if (RopeNode* own = ternary.soleOwned()) {
    auto* t = &asOwn<TernaryNode>(*own);
    return {std::move(t->first), std::move(t->second), std::move(t->third)};
  }
  const TernaryNode& t = asTernary(*ternary);
  return {t.first, t.second, t.third};
}

struct TwoLeaves {
  std::int32_t firstChars;
  std::int32_t firstLineBreaks;
  NodeRef first, second;
};

// The two pieces of a `LeafPair` as two leaves, in text order.
TwoLeaves leavesOfPair(NodeRef pair) {
  const LeafPair& p = asLeafPair(*pair);
  // Both counts are read before the moves below, as `p` and `*q` are the same node.
  const std::int32_t chars = p.text1.length();
  const std::int32_t breaks = p.lineBreaks1.count();
  if (RopeNode* own = pair.soleOwned()) {
    auto* q = &asOwn<LeafPair>(*own);
    return {chars, breaks, makeLeaf(std::move(q->text1), std::move(q->lineBreaks1)),
            makeLeaf(std::move(q->text2), std::move(q->lineBreaks2))};
  }
  return {chars, breaks, makeLeaf(p.text1, p.lineBreaks1), makeLeaf(p.text2, p.lineBreaks2)};
}

// <Leaf 1, Leaf 2> with the counts of piece 1 read off the pair, not measured.
NodeRef binaryOfPair(NodeRef pair) {
  TwoLeaves leaves = leavesOfPair(std::move(pair));
  return makeBinaryWithCounts(leaves.firstChars, leaves.firstLineBreaks, std::move(leaves.first),
                              std::move(leaves.second));
}

// B(B(x, y), U(z)): how a `TernaryNode` is absorbed below a unary level or at the root.
NodeRef binaryOfTernary(NodeRef ternary) {
  // All three subtrees end two levels below the new top; the unary node gives z the level that x
  // and y get from their pair.
  ThreeNodes t = takeTernary(std::move(ternary));
  NodeRef front = makeBinary(std::move(t.first), std::move(t.second));
  NodeRef back = makeUnary(std::move(t.third));
  return makeBinary(std::move(front), std::move(back));
}

// B(r, right) or B(left, r) for the path's node at `step`: its node reused where the rope alone
// holds it. B(r, right) measures r; the measure of B(left, r) is that of the node's own `left`,
// which the node caches (`leftCountsAfter`).
void keepBinaryMeasured(DescentStep& step, PathNode& r) {
  const BinaryNode& node = asBinary(step.node());
  keepBinary(step, step.wentRight() ? cachedLeftMeasure(node) : measure(*r), r);
}

// The rows of `rebuildAfterLeft`; `r` hands on its node, `row` is the row taken.
InsertResult afterLeftRows(DescentStep& step, InsertResult& r, RebuildRow& row) {
  using enum RebuildRow;
  const BinaryNode& node = asBinary(step.node());
  // A const reference into the path's node: the rows can share this child but not move it out.
  const NodeRef& right = node.right;
  if (r.outcome == Split) {
    if (r.node.kind() == NodeKind::LeafPair) {
      row = LeftSplitPair;
      TwoLeaves pair = leavesOfPair(r.node.take());
      return {Split, makeTernary(std::move(pair.first), std::move(pair.second), right)};
    }
    if (r.node.kind() == NodeKind::Ternary) {
      ThreeNodes t = takeTernary(r.node.take());
      if (isUnary(*right)) {
        row = LeftSplitTernaryBesideUnary;
        NodeRef front = makeBinary(std::move(t.first), std::move(t.second));
        // The unary sibling U(c) gives up its child to pair with t3, so the result B(B(t1, t2),
        // B(t3, c)) is permanent.
        NodeRef back = makeBinary(std::move(t.third), asUnary(*right).child);
        return {Split, makeBinary(std::move(front), std::move(back))};
      }
      row = LeftSplitTernary;
      NodeRef front = makeBinary(std::move(t.first), std::move(t.second));
      // With no unary sibling to pair with, t3 gets a unary node of its own, which puts it as deep
      // as t1 and t2.
      NodeRef middle = makeUnary(std::move(t.third));
      return {Split, makeTernary(std::move(front), std::move(middle), right)};
    }
    row = LeftSplitPermanent;
    keepBinaryMeasured(step, r.node);
    // Emptying `r.node` hands the node on: the guard in `rebuildOwning` ends after this and must
    // find nothing to drop.
    return {Split, std::exchange(r.node, {})};
  }
  // Merged
  if (isUnaryOfUnary(*r.node) && isBinary(*right)) {
    // The three rows below keep each subtree at the depth it had under the path's node; t1 of
    // U(U(t1)), for one, stays three levels down.
    const BinaryNode& rb = asBinary(*right);
    if (isUnary(*rb.left) && isBinary(*rb.right)) {
      row = LeftMergedBesideUnaryBinary;
      NodeRef t1 = takeChild(takeChild(r.node.take()));
      // B(U(a), b) beside U(U(t1)) becomes U(B(B(t1, a), b)).
      NodeRef inner = makeBinary(std::move(t1), asUnary(*rb.left).child);
      NodeRef outer = makeBinary(std::move(inner), rb.right);
      return {Merged, makeUnary(std::move(outer))};
    }
    if (isBinary(*rb.left) && isUnary(*rb.right)) {
      row = LeftMergedBesideBinaryUnary;
      const BinaryNode& x = asBinary(*rb.left);
      NodeRef t1 = takeChild(takeChild(r.node.take()));
      // B(B(a, b), U(c)) beside U(U(t1)) becomes U(B(B(t1, a), B(b, c))): the pair a, b is divided
      // between the two new nodes.
      NodeRef front = makeBinary(std::move(t1), x.left);
      NodeRef back = makeBinary(x.right, asUnary(*rb.right).child);
      NodeRef outer = makeBinary(std::move(front), std::move(back));
      return {Merged, makeUnary(std::move(outer))};
    }
    if (isBinary(*rb.left) && isBinary(*rb.right)) {
      row = LeftMergedBesideBinaryBinary;
      // The sibling B(a, b) has no unary child to pair with t1, so only the outer unary node goes:
      // the result is B(B(U(t1), a), U(b)).
      NodeRef unaryT1 = takeChild(r.node.take());  // kept as it is
      NodeRef front = makeBinary(std::move(unaryT1), rb.left);
      NodeRef back = makeUnary(rb.right);
      return {Merged, makeBinary(std::move(front), std::move(back))};
    }
  }
  if (isUnary(*r.node) && isUnary(*right)) {
    row = LeftMergedBesideUnary;
    // U(x) beside U(y) becomes U(B(x, y)). Only one layer is removed, so U(U(z)) beside U(y) gives
    // U(B(U(z), y)).
    NodeRef x = takeChild(r.node.take());
    NodeRef inner = makeBinary(std::move(x), asUnary(*right).child);
    return {Merged, makeUnary(std::move(inner))};
  }
  // The remaining shapes, such as U(U(t1)) beside B(U(a), U(b)), keep the path's node as B(r,
  // right).
  row = LeftMerged;
  keepBinaryMeasured(step, r.node);
  return {Merged, std::exchange(r.node, {})};
}

// The rows of `rebuildAfterRight`; `r` hands on its node, `row` is the row taken.
InsertResult afterRightRows(DescentStep& step, InsertResult& r, RebuildRow& row) {
  using enum RebuildRow;
  const NodeRef& left = asBinary(step.node()).left;
  if (r.outcome == Split) {
    if (r.node.kind() == NodeKind::LeafPair) {
      row = RightSplitPair;
      TwoLeaves pair = leavesOfPair(r.node.take());
      return {Split, makeTernary(left, std::move(pair.first), std::move(pair.second))};
    }
    if (r.node.kind() == NodeKind::Ternary) {
      ThreeNodes t = takeTernary(r.node.take());
      if (isUnary(*left)) {
        row = RightSplitTernaryBesideUnary;
        // B(w, x): w measures as U(w), the node's own `left`.
        const RopeMeasure w = cachedLeftMeasure(asBinary(step.node()));
        NodeRef front =
            makeBinaryWithCounts(w.chars, w.lineBreaks, asUnary(*left).child, std::move(t.first));
        NodeRef back = makeBinary(std::move(t.second), std::move(t.third));
        return {Split, makeBinary(std::move(front), std::move(back))};
      }
      row = RightSplitTernary;
      NodeRef middle = makeUnary(std::move(t.first));
      NodeRef back = makeBinary(std::move(t.second), std::move(t.third));
      return {Split, makeTernary(left, std::move(middle), std::move(back))};
    }
    row = RightSplitPermanent;
    keepBinaryMeasured(step, r.node);
    return {Split, std::exchange(r.node, {})};
  }
  // Merged
  if (isBinary(*left) && isUnaryOfUnary(*r.node)) {
    const BinaryNode& lb = asBinary(*left);
    if (isBinary(*lb.left) && isBinary(*lb.right)) {
      row = RightMergedBesideBinaryBinary;
      NodeRef unaryT = takeChild(r.node.take());  // kept as it is
      NodeRef front = makeUnary(lb.left);
      NodeRef back = makeBinary(lb.right, std::move(unaryT));
      return {Merged, makeBinary(std::move(front), std::move(back))};
    }
    if (isBinary(*lb.left) && isUnary(*lb.right)) {
      row = RightMergedBesideBinaryUnary;
      NodeRef t3 = takeChild(takeChild(r.node.take()));
      NodeRef back = makeBinary(asUnary(*lb.right).child, std::move(t3));
      // `left` caches the counts of t1, the new node's own left subtree.
      NodeRef inner =
          makeBinaryWithCounts(lb.leftChars, lb.leftLineBreaks, lb.left, std::move(back));
      return {Merged, makeUnary(std::move(inner))};
    }
    if (isUnary(*lb.left) && isBinary(*lb.right)) {
      row = RightMergedBesideUnaryBinary;
      const BinaryNode& y = asBinary(*lb.right);
      NodeRef t4 = takeChild(takeChild(r.node.take()));
      NodeRef front = makeBinary(asUnary(*lb.left).child, y.left);
      NodeRef back = makeBinary(y.right, std::move(t4));
      NodeRef outer = makeBinary(std::move(front), std::move(back));
      return {Merged, makeUnary(std::move(outer))};
    }
  }
  row = RightMerged;
  keepBinaryMeasured(step, r.node);
  return {Merged, std::exchange(r.node, {})};
}

// A table's rows for a result they own until they hand its node on.
template <InsertResult (*Rows)(DescentStep&, InsertResult&, RebuildRow&)>
InsertResult rebuildOwning(DescentStep& step, InsertResult r, RebuildRow& row) {
  // If a row throws while the node is still in `r`, the guard drops it; a row that returns has
  // emptied `r.node` by then.
  const BuiltNodeGuard guard(r.node);
  return Rows(step, r, row);
}

}  // namespace

InsertResult rebuildAfterLeft(DescentStep& step, InsertResult r, RebuildRow& row) {
  return rebuildOwning<afterLeftRows>(step, r, row);
}

InsertResult rebuildAfterRight(DescentStep& step, InsertResult r, RebuildRow& row) {
  return rebuildOwning<afterRightRows>(step, r, row);
}

// Tests no leaf limit, so the caller must know that the two fit. The entries of `b` move by the
// length of `a`: 4 characters with [3] joined to [0, 2] give [3, 4, 6].
NodeRef joinLeaves(const Leaf& a, const Leaf& b) {
  Text text = joinTexts(a.text, b.text);
  LineBreaks breaks =
      joinBreakRuns(wholeBreaks(a.lineBreaks, 0), wholeBreaks(b.lineBreaks, a.text.length()));
  return makeLeaf(std::move(text), std::move(breaks));
}

namespace rebuild_detail {

NodeRef absorbBelowUnary(NodeRef temporary, bool& pair) {
  // The kind is read before `temporary` is moved away. Whatever is not a `LeafPair` is taken for a
  // `TernaryNode`, so a permanent node must not be passed.
  pair = temporary.kind() == NodeKind::LeafPair;
  if (pair) return binaryOfPair(std::move(temporary));
  return binaryOfTernary(std::move(temporary));
}

// `resolveRoot` for a `Split` or `Merged` result.
PathNode resolveChangedRoot(InsertResult r, RebuildRow& row) {
  using enum RebuildRow;
  const BuiltNodeGuard guard(r.node);
  if (r.outcome == Merged) {
    row = isUnary(*r.node) ? RootMergedUnary : RootMerged;
    // A unary root only adds a level, so its child becomes the root. One layer is removed: U(U(x))
    // leaves U(x).
    if (row == RootMergedUnary) return PathNode::built(takeChild(r.node.take()));
    return std::exchange(r.node, {});
  }
  // No rope may hold a temporary node, so one that reaches the root is absorbed here; `pair`, set
  // by that call, then tells which row it was.
  if (r.node->isTemporary()) {
    bool pair;
    PathNode absorbed = PathNode::built(absorbBelowUnary(r.node.take(), pair));
    row = pair ? RootSplitPair : RootSplitTernary;
    return absorbed;
  }
  row = RootSplitPermanent;
  return std::exchange(r.node, {});
}

}  // namespace rebuild_detail
