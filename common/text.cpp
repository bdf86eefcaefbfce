#include "common/text.h"

#include <cstring>

void Text::destroy(const TextRep* rep) noexcept {
  freeBlock(const_cast<TextRep*>(rep), blockBytes(rep->length));
}


Text Text::copyOf(std::string_view s) {
  char* chars;
  Text text = allocate(narrowLength(s.size()), chars);
  if (!s.empty()) std::memcpy(chars, s.data(), s.size());
  return text;
}
