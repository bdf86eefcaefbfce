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

#include <climits>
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

struct RopeInsertion;

class LineRope {
 public:
  // The empty rope: one leaf with the empty text and the shared empty array.
  LineRope() : root_(makeLeaf(Text(), LineBreaks())) {}
  // Requires `root` to be a permanent node that keeps the invariants above.
  explicit LineRope(NodeRef root) noexcept : root_(std::move(root)) {}

  const NodeRef& root() const noexcept { return root_; }

  // Carries out a pending `insertion` (below): into this rope itself in place when it was made
  // from this rope, otherwise as `insert` does.
  LineRope& operator=(const RopeInsertion& pending);
  LineRope& operator=(const LineRope&) = default;
  LineRope& operator=(LineRope&&) noexcept = default;
  LineRope(const LineRope&) = default;
  LineRope(LineRope&&) noexcept = default;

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

// One level of the way up by the full tables, out of line.
template <class Probe>
[[gnu::noinline]] InsertResult rebuildStepInFull(DescentStep step,
                                                 const ProbedInsertion<Probe>& ins,
                                                 InsertResult r) {
  const RopeNode& parent = step.node();
  if (parent.kind != NodeKind::Binary) {
    rebuildUnary(r);
    return r;
  }
  const BinaryNode& binary = static_cast<const BinaryNode&>(parent);
  const bool sameShape = r.outcome == InsertOutcome::SameShape;
  if (!step.wentRight()) {
    rebuildAfterLeft(binary.leftChars, binary.leftLineBreaks, binary.right, ins.chars, ins.entries,
                     r);
    if (sameShape && r.outcome == InsertOutcome::Merged) ins.probe.joinAfterLeft();
  } else {
    rebuildAfterRight(binary.left, r);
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
          sameShapeAfterRight(*binary.left, r.node);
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
      sameShapeAfterRight(*static_cast<const BinaryNode&>(parent).left, node);
    }
  }
  r.node = std::move(node);
  result = std::move(r);
}

}  // namespace rope_detail

namespace rope_detail {

// What a descent notes about the nodes it passes: nothing for `insert`...
struct NoTally {
  void node(const RopeNode&) noexcept {}
  void wentLeft(const BinaryNode&) noexcept {}
};

// ...and, for an insertion in place, whether the whole path belongs to the rope alone and a
// bound on the cached counts that the insertion raises. Those are the counts of the nodes where
// the descent went left, each within the left subtree of the one above, so the topmost is the
// largest; the bitwise or of them all is at least that one and below twice it.
struct ExclusiveTally {
  std::uint32_t sharedBits = 0;  // nonzero once a node of the path has another owner
  std::int32_t raisedChars = 0;
  std::int32_t raisedBreaks = 0;

  void node(const RopeNode& n) noexcept { sharedBits |= n.owners - 1; }
  void wentLeft(const BinaryNode& binary) noexcept {
    raisedChars |= binary.leftChars;
    raisedBreaks |= binary.leftLineBreaks;
  }
};

// Descends by the cached left counts (a position equal to `leftChars` goes right) from `node`
// to a leaf, pushing the path onto `path` from `top` on, and returns the leaf with `top` and
// `position` (now relative to the leaf) moved on. Any position is accepted: a negative one
// reaches the first leaf, one beyond the end the last.
template <class Tally>
[[gnu::always_inline]] inline const Leaf& descend(const RopeNode& node, std::int32_t& position,
                                                  DescentPath& path, DescentStep*& top,
                                                  Tally& tally) {
  DescentStep* limit = path.limit();
  const RopeNode* at = &node;
  for (;;) {
    const NodeKind kind = at->kind;
    tally.node(*at);
    if (top == limit) [[unlikely]] {
      top = path.grow(top);
      limit = path.limit();
    }
    if (kind == NodeKind::Binary) {
      const BinaryNode& binary = static_cast<const BinaryNode&>(*at);
      if (position < binary.leftChars) {
        tally.wentLeft(binary);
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

// Whether the insertion at `leaf`, after a descent that noted `tally` on the steps [bottom, top),
// takes M1 and leaves the path's shape as it was: the path belongs to the rope alone, the cut
// is inside the leaf, the joined text fits, no cached count on the path can leave the 32-bit
// range, and the new leaf does not join its sibling. The tests raise what `insert` would raise
// at the same tests, before anything is built.
[[gnu::always_inline]] inline bool keepsShapeWithM1(const Leaf& leaf, std::int32_t position,
                                                    const Insertion& ins,
                                                    const ExclusiveTally& tally,
                                                    const DescentStep* bottom,
                                                    const DescentStep* top) {
  const std::int32_t n = leaf.text.length();
  const std::int32_t k = leaf.lineBreaks.count();
  const std::int32_t m = ins.chars;
  const std::int32_t h = ins.entries;
  if (tally.sharedBits != 0 || position <= 0 || position >= n || m <= 0) return false;
  if (!fitsInLeaf(n, m, k, h)) return false;
  if (tally.raisedChars > INT32_MAX - m || tally.raisedBreaks > INT32_MAX - h) return false;
  if (top == bottom) return true;
  const DescentStep parent = top[-1];
  if (parent.node().kind != NodeKind::Binary) return true;
  const BinaryNode& binary = static_cast<const BinaryNode&>(parent.node());
  const RopeNode& sibling = parent.wentRight() ? *binary.left : *binary.right;
  if (sibling.kind != NodeKind::Leaf) return true;
  const Leaf& other = static_cast<const Leaf&>(sibling);
  const std::int32_t joinedChars = n + m;
  const std::int32_t joinedBreaks = k + h;
  return parent.wentRight()
             ? !fitsInLeaf(other.text.length(), joinedChars, other.lineBreaks.count(), joinedBreaks)
             : !fitsInLeaf(joinedChars, other.text.length(), joinedBreaks, other.lineBreaks.count());
}

// M1 in place: the leaf takes the joined text and array, and each node of the path the counts
// its rebuilt node would hold -- after a left child the old counts plus the inserted text's,
// after a right child `measure` of its left subtree, as B(left, r) measures it; a unary node
// keeps its child, which is the same node. Every node stays where it is. Requires
// `keepsShapeWithM1`; once the new text and array are built nothing can fail (`measure` of an
// untouched subtree of a valid rope stays within 32 bits), so a failure leaves the rope as it was.
template <class Probe>
[[gnu::noinline, gnu::flatten]] void joinInsideInPlace(const Leaf& leaf, std::int32_t position,
                                                       const ProbedInsertion<Probe>& ins,
                                                       const DescentStep* bottom,
                                                       const DescentStep* top) {
  ins.probe.leafCase(LeafCase::M1);
  const std::int32_t b =
      leaf_detail::entriesBefore(leaf.lineBreaks.data(), leaf.lineBreaks.count(), position);
  leaf_detail::LeafContent joined = leaf_detail::joinedInside(leaf, position, b, ins);
  Leaf& target = const_cast<Leaf&>(leaf);
  target.text = std::move(joined.text);
  target.lineBreaks = std::move(joined.lineBreaks);
  const std::int32_t chars = ins.chars;
  const std::int32_t entries = ins.entries;
  while (top != bottom) {
    const DescentStep step = *--top;
    if (step.node().kind != NodeKind::Binary) continue;
    BinaryNode& binary = const_cast<BinaryNode&>(static_cast<const BinaryNode&>(step.node()));
    if (!step.wentRight()) {
      binary.leftChars += chars;
      binary.leftLineBreaks += entries;
    } else {
      const RopeMeasure counts = measure(*binary.left);
      binary.leftChars = counts.chars;
      binary.leftLineBreaks = counts.lineBreaks;
    }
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
  rope_detail::NoTally tally;
  const Leaf& leaf = rope_detail::descend(node, position, path, top, tally);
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

// Turns `rope` into insert(rope, text, lineBreaks, position) in place, the counters going to
// `probe`. An insertion that takes M1 and keeps the path's shape, on a path that belongs to
// `rope` alone, changes the leaf's text and array and the path's counts where they are: what
// building the new path beside the old one and dropping the old one would leave, without
// making and freeing the path's nodes. Any other insertion is built as `insert` builds it,
// from the same descent, and replaces the rope. `text` and `lineBreaks` must be held by someone
// besides `rope`.
template <class Probe = NoProbe>
void insertInPlace(LineRope& rope, const Text& text, const LineBreaks& lineBreaks,
                   std::int32_t position, Probe probe = {}) {
  const ProbedInsertion<Probe> ins{{text, lineBreaks, text.length(), lineBreaks.count()}, probe};
  DescentPath path;
  DescentStep* top = path.begin();
  rope_detail::ExclusiveTally tally;
  const Leaf& leaf = rope_detail::descend(*rope.root(), position, path, top, tally);
  if (rope_detail::keepsShapeWithM1(leaf, position, ins, tally, path.begin(), top)) [[likely]] {
    rope_detail::joinInsideInPlace(leaf, position, ins, path.begin(), top);
    return;
  }
  InsertResult result;
  rope_detail::insertAtLeaf(leaf, position, ins, result);
  rope_detail::rebuildPath(path.begin(), top, ins, result);
  if (result.outcome == InsertOutcome::Merged && result.node.kind() == NodeKind::Unary)
    probe.mergedUnaryAtRoot();
  rope = LineRope(resolveRoot(std::move(result)));
}

// An insertion into a rope, carried out when it is assigned to a rope: the replay's
// `rope = insertion(rope, ...)` turns the rope into its successor in place (the old one is
// dropped there anyway), and assigning it to any other rope stores insert(...) there.
struct RopeInsertion {
  const LineRope& rope;
  const Text& text;
  const LineBreaks& lineBreaks;
  std::int32_t position;
};

// What the programs call, without counters.
[[nodiscard]] inline RopeInsertion insertion(const LineRope& rope, const Text& text,
                                             const LineBreaks& lineBreaks, std::int32_t position) {
  return {rope, text, lineBreaks, position};
}

inline LineRope& LineRope::operator=(const RopeInsertion& pending) {
  if (&pending.rope != this)
    return *this = insert(pending.rope, pending.text, pending.lineBreaks, pending.position);
  insertInPlace(*this, pending.text, pending.lineBreaks, pending.position);
  return *this;
}
