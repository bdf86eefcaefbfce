// The nodes an insertion's descent passed, kept for the way back up, which rebuilds them in the
// reverse order; and, for each node whose child the way up replaced in place, the old child.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/rope_node.h"

// One level of the path: the node, whether it is a `UnaryNode`, at a `BinaryNode` whether the
// descent went right, and whether the rope alone holds the node (it and every node above it have
// one owner), so that the insertion may change it in place. The three flags are kept in the low
// bits of the node's address (nodes are at least 8-byte aligned), each set for the rarer case, so
// that the common step, left at a node the rope alone holds, is the address itself.
//
// The levels that the way up takes start a record (`startRebuild`) of the child they replace in
// place, so that a failure anywhere in the insertion can put the old child back (`undoChild`) and
// a success can drop it (`dropReplaced`). The levels it never reaches keep their child as it is
// and record nothing; what the descent writes into a node is undone by the descent's own rule.
class DescentStep {
 public:
  DescentStep() noexcept = default;  // left unset: the path's room is not cleared
  // At a `BinaryNode`.
  DescentStep(const BinaryNode& node, bool wentRight, bool owned) noexcept
      : DescentStep(&node, (wentRight ? WentRight : 0) | (owned ? 0 : Shared)) {}
  // At a `UnaryNode`.
  DescentStep(const UnaryNode& node, bool owned) noexcept
      : DescentStep(&node, Unary | (owned ? 0 : Shared)) {}

  RopeNode& node() const noexcept { return *reinterpret_cast<RopeNode*>(bits_ & ~Flags); }
  bool unary() const noexcept { return (bits_ & Unary) != 0; }
  bool wentRight() const noexcept { return (bits_ & WentRight) != 0; }
  bool owned() const noexcept { return (bits_ & Shared) == 0; }

  // The slot of the node that holds the child on the path.
  NodeRef& childSlot() const noexcept;

  // Before the way up rebuilds this level: nothing replaced yet.
  void startRebuild() noexcept { oldChild_ = nullptr; }
  // Before the child slot takes a new node: keeps the old child, whose owner moves here.
  void keepOldChild(NodeRef old) noexcept { oldChild_ = old.release(); }

  // Puts back the child the way up replaced at this level, when the insertion has failed.
  void undoChild() noexcept;
  // Drops the child this level replaced, once the insertion has succeeded: the last use of the
  // step, which the next insertion's descent builds anew.
  void dropReplaced() noexcept {
    if (oldChild_ != nullptr) [[unlikely]]
      releaseNode(oldChild_);
  }

 private:
  static constexpr std::uintptr_t WentRight = 1;
  static constexpr std::uintptr_t Shared = 2;  // others hold the node too
  static constexpr std::uintptr_t Unary = 4;
  static constexpr std::uintptr_t Flags = WentRight | Shared | Unary;
  static_assert(alignof(BinaryNode) >= 8 && alignof(UnaryNode) >= 8);

  DescentStep(const RopeNode* node, std::uintptr_t flags) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | flags) {}

  std::uintptr_t bits_;
  RopeNode* oldChild_;  // from `startRebuild` on: the child replaced, or null
};

// Room for the steps of one descent: `InlineSteps` levels in place, more on the heap when a
// tree is deeper (the rules do not keep every tree shallow), so the depth of a descent is
// limited by memory alone, never by the call stack. The caller keeps the top of the stack in a
// local pointer; `grow` hands back the new one.
class DescentPath {
 public:
  static constexpr std::size_t InlineSteps = 64;

  DescentPath() noexcept = default;
  DescentPath(const DescentPath&) = delete;
  DescentPath& operator=(const DescentPath&) = delete;
  ~DescentPath() {
    if (steps_ != inlineSteps_) ::operator delete(steps_);
  }

  DescentStep* begin() noexcept { return steps_; }
  DescentStep* limit() noexcept { return limit_; }

  // Moves the steps [begin(), top) into twice the room and returns the new top; begin() and
  // limit() change with it. Requires top == limit().
  [[gnu::cold, gnu::noinline]] DescentStep* grow(DescentStep* top);

 private:
  DescentStep* steps_ = inlineSteps_;
  DescentStep* limit_ = inlineSteps_ + InlineSteps;
  DescentStep inlineSteps_[InlineSteps];
};
