#include "rope/descent_path.h"

#include <cstring>
#include <new>

void DescentPath::grow() {
  const std::size_t capacity = 2 * capacity_;
  auto* steps = static_cast<DescentStep*>(::operator new(capacity * sizeof(DescentStep)));
  std::memcpy(static_cast<void*>(steps), steps_, size_ * sizeof(DescentStep));
  if (steps_ != inlineSteps_) ::operator delete(steps_);
  steps_ = steps;
  capacity_ = capacity;
}
