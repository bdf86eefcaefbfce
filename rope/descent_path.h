// The nodes an insertion's descent passed, kept for the way back up, which rebuilds them in the
// reverse order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rope/rope_node.h"

// One level of the path: the node and, at a `BinaryNode`, whether the descent went right. The
// side is kept in the low bit of the node's address (nodes are at least 8-byte aligned).
class DescentStep {
 public:
  DescentStep() noexcept = default;
  DescentStep(const RopeNode* node, bool wentRight) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | static_cast<std::uintptr_t>(wentRight)) {}

  const RopeNode& node() const noexcept {
    return *reinterpret_cast<const RopeNode*>(bits_ & ~std::uintptr_t{1});
  }
  bool wentRight() const noexcept { return (bits_ & 1) != 0; }

 private:
  std::uintptr_t bits_ = 0;
};

// A stack of steps with room for `InlineSteps` levels in place; a deeper tree (the rules do not
// keep every tree shallow) moves the steps to the heap, so the depth of a descent is limited
// by memory alone, never by the call stack.
class DescentPath {
 public:
  static constexpr std::size_t InlineSteps = 64;

  DescentPath() noexcept = default;
  DescentPath(const DescentPath&) = delete;
  DescentPath& operator=(const DescentPath&) = delete;
  ~DescentPath() {
    if (steps_ != inlineSteps_) ::operator delete(steps_);
  }

  void push(const RopeNode* node, bool wentRight) {
    if (size_ == capacity_) [[unlikely]]
      grow();
    steps_[size_++] = DescentStep(node, wentRight);
  }
  bool empty() const noexcept { return size_ == 0; }
  // Requires !empty().
  DescentStep pop() noexcept { return steps_[--size_]; }

 private:
  [[gnu::cold, gnu::noinline]] void grow();

  DescentStep* steps_ = inlineSteps_;
  std::size_t size_ = 0;
  std::size_t capacity_ = InlineSteps;
  DescentStep inlineSteps_[InlineSteps];
};
