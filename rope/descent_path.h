// The nodes an insertion's descent passed, kept for the way back up, which rebuilds them in the
// reverse order; and, for each node the way up changed in place, what it held before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/rope_node.h"

// One level of the path: the node, whether it is a `UnaryNode`, at a `BinaryNode` whether the
// descent went right, and whether the rope alone holds the node (it and every node above it have
// one owner), so that the way up may change it in place. The three flags are kept in the low bits
// of the node's address (nodes are at least 8-byte aligned).
//
// Every step starts as unchanged. A level that the way up changes in place records what it
// changed, so that a failure anywhere in the insertion can put the old rope back (`undoChange`
// on every step) and a success can drop what it replaced (`dropReplaced`).
class DescentStep {
 public:
  DescentStep() noexcept = default;  // left unset: the path's room is not cleared
  // At a `BinaryNode`.
  DescentStep(const BinaryNode& node, bool wentRight, bool owned) noexcept
      : DescentStep(&node, (wentRight ? WentRight : 0) | (owned ? Owned : 0)) {}
  // At a `UnaryNode`.
  DescentStep(const UnaryNode& node, bool owned) noexcept
      : DescentStep(&node, Unary | (owned ? Owned : 0)) {}

  RopeNode& node() const noexcept { return *reinterpret_cast<RopeNode*>(bits_ & ~Flags); }
  bool unary() const noexcept { return (bits_ & Unary) != 0; }
  bool wentRight() const noexcept { return (bits_ & WentRight) != 0; }
  bool owned() const noexcept { return (bits_ & Owned) != 0; }

  // The slot of the node that holds the child on the path.
  NodeRef& childSlot() const noexcept;

  // Before a `BinaryNode`'s counts are written in place: keeps the old ones.
  void keepOldCounts(const BinaryNode& node) noexcept {
    oldChars_ = node.leftChars;
    oldLineBreaks_ = node.leftLineBreaks;
    change_ |= Counts;
  }
  // Before the child slot takes a new node: keeps the old child, whose owner moves here.
  void keepOldChild(NodeRef old) noexcept {
    oldChild_ = old.release();
    change_ |= Child;
  }

  // Puts back what the way up changed at this level, when the insertion has failed.
  void undoChange() noexcept;
  // Drops the child this level replaced, once the insertion has succeeded.
  void dropReplaced() noexcept;

 private:
  static constexpr std::uintptr_t WentRight = 1;
  static constexpr std::uintptr_t Owned = 2;
  static constexpr std::uintptr_t Unary = 4;
  static constexpr std::uintptr_t Flags = WentRight | Owned | Unary;
  static_assert(alignof(BinaryNode) >= 8 && alignof(UnaryNode) >= 8);

  DescentStep(const RopeNode* node, std::uintptr_t flags) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | flags), change_(None) {}

  static constexpr std::uint32_t None = 0;
  static constexpr std::uint32_t Counts = 1;
  static constexpr std::uint32_t Child = 2;

  std::uintptr_t bits_;
  std::int32_t oldChars_;
  std::int32_t oldLineBreaks_;
  RopeNode* oldChild_;
  // None, or Counts and Child. Not a byte: a store of one may alias any object, and the way up
  // would read every node field again after it.
  std::uint32_t change_;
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
