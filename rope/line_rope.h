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
//
// An insertion is one pass: it descends by the cached counts to a leaf, takes the leaf's case
// and rebuilds the nodes of the path on the way back up, by the tables of rebuild.h. It is
// copy-on-write: a node that the rope alone holds (it and every node above it have one owner) is
// changed in place where the rule keeps it, and everything else is built new beside the old
// rope, which keeps it. The counts a kept node caches do not depend on the row that keeps it, so
// the descent writes them into the nodes the rope alone holds, and the way up ends where its
// result has settled in place (rebuild.h). So `insert` of a rope that another version shares
// builds a new path beside it, and the programs' `rope = insert(std::move(rope), ...)` changes
// the path in place; the nodes are the same either way.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>
#include <utility>

#include "common/checked.h"
#include "common/failure.h"
#include "rope/descent_path.h"
#include "rope/insert_result.h"
#include "rope/insertion.h"
#include "rope/leaf_insert.h"
#include "rope/rebuild.h"
#include "rope/rope_node.h"
#include "rope/rope_probe.h"

namespace rope_detail {
struct RootSlot;
}  // namespace rope_detail

class LineRope {
 public:
  // The empty rope: one leaf with the empty text and the shared empty array.
  LineRope() : root_(makeLeaf(Text(), LineBreaks())) {}
  // Requires `root` to be a permanent node that keeps the invariants above.
  explicit LineRope(NodeRef root) noexcept : root_(std::move(root)) {}

  const NodeRef& root() const noexcept { return root_; }

 private:
  friend struct rope_detail::RootSlot;  // for `insertInPlace`

  NodeRef root_;
};

namespace rope_detail {

// The root of a rope for the insertion that changes it.
struct RootSlot {
  static NodeRef& of(LineRope& rope) noexcept { return rope.root_; }
};

// Where a descent lands: the leaf, the position relative to it, the top of the path pushed, and
// whether the rope alone holds the leaf (it and every node above it have one owner).
struct Landing {
  Leaf* leaf;
  DescentStep* top;
  std::int32_t position;
  bool owned;
};

// Takes back the counts the descent wrote into the nodes of steps [bottom, top).
inline void undoDescent(DescentStep* bottom, DescentStep* top, const Insertion& ins) noexcept {
  for (DescentStep* step = bottom; step != top; ++step)
    if (step->owned() && !step->unary())
      restoreLeftCounts(asOwn<BinaryNode>(step->node()), step->wentRight(), ins);
}

// The descent's tie rule at a `BinaryNode`: a position below `leftChars` goes left, any other
// right, relative to the right subtree. Returns whether it goes right.
[[gnu::always_inline]] inline bool goesRight(const BinaryNode& node, std::int32_t& position) {
  const bool right = !(position < node.leftChars);
  if (right) position = checkedSub(position, node.leftChars);
  return right;
}

// The descent from `at` down to a leaf, pushing each level at `top` (`limit` ends the room): the
// rope alone holds every node on the way while `Owned`, which ends at the first node that others
// hold too, whence the rest is a descent with `Owned` false. Into each `BinaryNode` that the rope
// alone holds it writes the counts it will cache after the insertion (`writeLeftCountsAfter`).
template <bool Owned>
[[gnu::always_inline]] inline Landing descendFrom(RopeNode* at, std::int32_t position,
                                                  DescentPath& path, DescentStep*& top,
                                                  DescentStep* limit, const Insertion& ins) {
  const std::uint64_t soleBinary = soleOwnerHeaderWord(NodeKind::Binary);
  for (;;) {
    const std::uint64_t header = headerWord(*at);
    if (Owned && header != soleBinary && at->owners != 1) [[unlikely]]
      return descendFrom<false>(at, position, path, top, limit, ins);
    if (top == limit) [[unlikely]] {
      top = path.grow(top);
      limit = path.limit();
    }
    if (Owned ? header == soleBinary : at->kind == NodeKind::Binary) {
      BinaryNode& binary = asOwn<BinaryNode>(*at);
      const bool right = goesRight(binary, position);
      if (Owned) writeLeftCountsAfter(binary, right, ins);
      ::new (static_cast<void*>(top++)) DescentStep(binary, right, Owned);
      at = right ? binary.right.mutableNode() : binary.left.mutableNode();
      continue;
    }
    const NodeKind kind = at->kind;
    if (kind == NodeKind::Unary) {
      UnaryNode& unary = asOwn<UnaryNode>(*at);
      ::new (static_cast<void*>(top++)) DescentStep(unary, Owned);
      at = unary.child.mutableNode();
      continue;
    }
    if (kind != NodeKind::Leaf) [[unlikely]]
      raiseAuxConstructor();
    return {&asOwn<Leaf>(*at), top, position, Owned};
  }
}

// Descends by the cached left counts (`goesRight`) from `root` to a leaf, pushing the path onto
// `path`; `owned` says whether the rope alone holds the root. Any position is accepted: a
// negative one reaches the first leaf, one beyond the end the last. A failure takes back the
// counts written before it leaves.
[[gnu::always_inline]] inline Landing descend(RopeNode& root, std::int32_t position,
                                              DescentPath& path, bool owned,
                                              const Insertion& ins) {
  DescentStep* top = path.begin();
  try {
    if (!owned) return descendFrom<false>(&root, position, path, top, path.limit(), ins);
    return descendFrom<true>(&root, position, path, top, path.limit(), ins);
  } catch (...) {
    undoDescent(path.begin(), top, ins);
    throw;
  }
}

// One level of the way up: the row of its table that the result `r` of the level below takes.
template <class Probe>
[[gnu::always_inline]] inline void rebuildStep(DescentStep& step,
                                               const ProbedInsertion<Probe>& ins,
                                               InsertResult& r) {
  if (step.unary())
    rebuildUnary(step, ins, r);
  else
    rebuildAfterChild(step, ins, r);
}

// Whether `r` is a `SameShape` node of the path changed in place above the leaf. Such a result
// stays so up to the root: no level joins it (a join needs a leaf), and every level keeps its
// node in place, since the node below it is the rope's alone, and so then is every node above,
// with the counts the descent has written into it. So the levels above it change nothing.
[[nodiscard]] inline bool settledInPlace(const InsertResult& r) noexcept {
  return r.outcome == InsertOutcome::SameShape && r.node.knownAboveLeaf();
}

// The way back up: the nodes of the steps below `up` rebuilt from the top one down to `bottom`,
// each from the result the level below handed up, until the result has settled in place; `up` is
// moved down over the levels taken, which record what they replace. Returns whether it settled:
// then the root is the old one, changed in place, and `result` is left empty. Otherwise `result`
// is what the insertion into the root reports. A node built for a level that then fails is
// dropped.
template <class Probe>
[[nodiscard, gnu::always_inline]] inline bool rebuildPath(DescentStep* const bottom,
                                                          DescentStep*& up,
                                                          const ProbedInsertion<Probe>& ins,
                                                          InsertResult& result) {
  InsertResult r = std::exchange(result, {});
  try {
    while (up != bottom) {
      if (settledInPlace(r)) return true;
      --up;
      up->startRebuild();
      rebuildStep(*up, ins, r);
    }
  } catch (...) {
    r.node.dropBuilt();
    throw;
  }
  result = r;
  return false;
}

}  // namespace rope_detail

// Turns `rope` into the rope with `text` (non-empty, with its array `textBreaks`) inserted
// before `position`, the rules taken going to `probe`. Nodes that the rope alone holds are
// changed in place where the rules keep them; all else is built new, and whatever the new rope
// no longer needs is dropped once the insertion has succeeded. A failure anywhere leaves the
// rope as it was: the counts the descent wrote are taken back, each level the way up took puts
// back the child it replaced, and the leaf its old text and array.
// `text` and `textBreaks` must be held by someone besides `rope`.
template <RopeProbe Probe = NoRopeProbe>
void insertInPlace(LineRope& rope, const Text& text, const LineBreaks& textBreaks,
                   std::int32_t position, Probe probe = {}) {
  using namespace rope_detail;
  const ProbedInsertion<Probe> ins{{text, textBreaks, text.length(), textBreaks.count()}, probe};
  NodeRef& rootSlot = RootSlot::of(rope);
  RopeNode& root = *rootSlot.mutableNode();
  DescentPath path;
  const Landing landing = descend(root, position, path, true, ins);
  DescentStep* const bottom = path.begin();
  DescentStep* const top = landing.top;
  DescentStep* up = top;  // the levels [up, top) are those the way up has taken
  LandingLeaf at{*landing.leaf, landing.owned ? landing.leaf : nullptr};
  try {
    InsertResult r = insertIntoLeaf(at, landing.position, ins);
    if (rebuildPath(bottom, up, ins, r)) {
      // The levels above take the `SameShape` rows, which change nothing there.
      for (DescentStep* step = up; step != bottom;) probe.row(settledRow(*--step));
      probe.row(RebuildRow::RootSameShape);
    } else {
      RebuildRow row;
      PathNode newRoot = resolveRoot(std::exchange(r, {}), row);
      probe.row(row);
      if (!newRoot.isInPlace()) rootSlot = newRoot.take();
    }
  } catch (...) {
    // A node built below has a parent or was dropped where the failure came: the leaf's case
    // fails before it hands a node up, and the way up and `resolveRoot` drop what they hold.
    for (DescentStep* step = up; step != top; ++step) step->undoChild();
    undoDescent(bottom, top, ins);
    at.undoChange();
    throw;
  }
  for (DescentStep* step = up; step != top; ++step) step->dropReplaced();
}

// The rope with `text` (non-empty, with its array `textBreaks`) inserted before `position`.
// `rope` is left as it was: the copy made here shares all of it, so the insertion builds every
// node it changes anew.
template <RopeProbe Probe = NoRopeProbe>
[[nodiscard]] LineRope insert(const LineRope& rope, const Text& text, const LineBreaks& textBreaks,
                              std::int32_t position, Probe probe = {}) {
  LineRope result = rope;
  insertInPlace(result, text, textBreaks, position, probe);
  return result;
}

// `insert` of a rope handed over (`rope = insert(std::move(rope), ...)`, as the programs do):
// the rope itself is turned into its successor and moved out as the result.
template <RopeProbe Probe = NoRopeProbe>
[[nodiscard]] LineRope insert(LineRope&& rope, const Text& text, const LineBreaks& textBreaks,
                              std::int32_t position, Probe probe = {}) {
  insertInPlace(rope, text, textBreaks, position, probe);
  return std::move(rope);
}
