#include "common/text.h"

#include <cstring>


constinit const TextRep EmptyTextRep{{0}, 0, ""};

void Text::destroy(const TextRep* rep) noexcept {
  freeBlock(const_cast<TextRep*>(rep), blockBytes(rep->length));
}

Text Text::copyOf(std::string_view s) {
  char* chars;
  Text text = allocate(narrowLength(s.size()), chars);
  if (!s.empty()) std::memcpy(chars, s.data(), s.size());
  return text;
}

Text sliceText(const Text& text, std::int32_t start, std::int32_t length) {
  checkNewSize(length);
  if (length == 0) return Text();
  checkIndex(start, text.length());
  checkIndex(checkedAdd(start, length) - 1, text.length());
  char* chars;
  Text slice = Text::allocate(length, chars);
  std::memcpy(chars, text.data() + start, static_cast<std::size_t>(length));
  return slice;
}
