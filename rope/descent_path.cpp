#include "rope/descent_path.h"

#include <cstring>
#include <new>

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
