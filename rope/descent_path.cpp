/*
 * Gives a deep descent more room, and finds or restores the child a step went through.
 */
#include "rope/descent_path.h"

#include <cstring>
#include <new>

#include "rope/rope_node.h"

DescentStep* DescentPath::grow(DescentStep* top) {
  const std::size_t size = static_cast<std::size_t>(top - steps_);
  // The first growth goes from 64 steps to 128.
  const std::size_t capacity = 2 * static_cast<std::size_t>(limit_ - steps_);
  // Allocated before any member changes, so a throw leaves the path intact.
  auto* steps = static_cast<DescentStep*>(::operator new(capacity * sizeof(DescentStep)));
  std::memcpy(static_cast<void*>(steps), steps_, size * sizeof(DescentStep));
  if (steps_ != inlineSteps_) ::operator delete(steps_);
  steps_ = steps;
  limit_ = steps + capacity;
  return steps + size;
}

NodeRef& DescentStep::childSlot() const noexcept {
  RopeNode& at = node();
  if (unary()) return asOwn<UnaryNode>(at).child;
  BinaryNode& binary = asOwn<BinaryNode>(at);
  return wentRight() ? binary.right : binary.left;
}

void DescentStep::undoChild() noexcept {
  if (oldChild_ != nullptr) childSlot() = NodeRef::adopt(oldChild_);  // drops the new child
  // The slot owns the old child again, so a second call must not adopt it twice.
  oldChild_ = nullptr;
}
