#include "common/line_breaks_of.h"

#include <cstring>
#include <memory>

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// Writes the entries of `text` into the `slots` slots ending at `end`, last entry first, and
// returns the number written. A text of n characters has at most n entries.
std::int32_t scanBackwards(const char* text, std::int32_t length, std::int32_t* end) {
  std::int32_t* out = end;
  std::int32_t i = length - 1;
  while (i >= 0) {
    char c = text[i];
    if (c == LineFeed) {
      if (i > 0 && text[i - 1] == CarriageReturn) {
        *--out = i - 1;
        i -= 2;
      } else {
        *--out = i;
        i -= 1;
      }
    } else if (c == CarriageReturn) {
      *--out = i;
      i -= 1;
    } else {
      i -= 1;
    }
  }
  return static_cast<std::int32_t>(end - out);
}

}  // namespace

LineBreaks lineBreaksOf(std::string_view text) {
  const std::int32_t length = narrowLength(text.size());
  // Most inserted texts are short: gather their entries on the stack.
  constexpr std::int32_t StackSlots = 512;
  std::int32_t stackSlots[StackSlots];
  std::unique_ptr<std::int32_t[]> heapSlots;
  std::int32_t* slots = stackSlots;
  if (length > StackSlots) {
    heapSlots.reset(new std::int32_t[static_cast<std::size_t>(length)]);
    slots = heapSlots.get();
  }
  std::int32_t* end = slots + (length > StackSlots ? length : StackSlots);
  const std::int32_t found = scanBackwards(text.data(), length, end);
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(found, entries);
  if (found > 0)
    std::memcpy(entries, end - found, sizeof(std::int32_t) * static_cast<std::size_t>(found));
  return breaks;
}
