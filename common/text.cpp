/*
 * Copies characters into a new text, skipping `memcpy` for empty input, where `chars` is null.
 */
#include "common/text.h"

#include <cstring>

Text Text::copyOf(std::string_view s) {
  char* chars;
  Text text = allocate(narrowLength(s.size()), chars);
  if (!s.empty()) std::memcpy(chars, s.data(), s.size());
  return text;
}
