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
  DescentStep() noexcept = default;  // left unset: the path's room is not cleared
  DescentStep(const RopeNode* node, bool wentRight) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | static_cast<std::uintptr_t>(wentRight)) {}

  const RopeNode& node() const noexcept {
    return *reinterpret_cast<const RopeNode*>(bits_ & ~std::uintptr_t{1});
  }
  bool wentRight() const noexcept { return (bits_ & 1) != 0; }

 private:
  std::uintptr_t bits_;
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
