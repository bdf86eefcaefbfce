#include "rope/descent_path.h"

#include <cstring>
#include <new>

#include "rope/rope_node.h"

DescentStep* DescentPath::grow(DescentStep* top) {
  const std::size_t size = static_cast<std::size_t>(top - steps_);
  const std::size_t capacity = 2 * static_cast<std::size_t>(limit_ - steps_);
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

void DescentStep::undoChange() noexcept {
  if ((change_ & Counts) != 0) {
    BinaryNode& binary = asOwn<BinaryNode>(node());
    binary.leftChars = oldChars_;
    binary.leftLineBreaks = oldLineBreaks_;
  }
  if ((change_ & Child) != 0) childSlot() = NodeRef::adopt(oldChild_);  // drops the new child
  change_ = None;
}

void DescentStep::dropReplaced() noexcept {
  if ((change_ & Child) != 0) releaseNode(oldChild_);
  change_ = None;
}
