#include "model/line_breaks.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace plain_model {

// The scan runs from the end towards the start, each entry put in front of those found.
Breaks lineBreaksOf(std::string_view text) {
  std::deque<std::int32_t> found;
  for (std::int64_t i = static_cast<std::int64_t>(text.size()) - 1; i >= 0; --i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c == '\n' && i > 0 && text[static_cast<std::size_t>(i - 1)] == '\r') {
      found.push_front(static_cast<std::int32_t>(i - 1));
      --i;
    } else if (c == '\n' || c == '\r') {
      found.push_front(static_cast<std::int32_t>(i));
    }
  }
  return makeBreaks(std::vector<std::int32_t>(found.begin(), found.end()));
}

}  // namespace plain_model
