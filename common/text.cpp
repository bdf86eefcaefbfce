#include "common/text.h"

#include <cstring>

#include "common/block_memory.h"

constinit const TextRep EmptyTextRep{{0}, 0, ""};

Text Text::allocate(std::int32_t length, char*& chars) {
  checkNewSize(length);
  if (length == 0) {
    chars = nullptr;
    return Text();
  }
  void* block = allocateBlock(sizeof(TextRep) + static_cast<std::size_t>(length));
  auto* rep = static_cast<TextRep*>(block);
  chars = reinterpret_cast<char*>(rep + 1);
  rep->owners = 1;
  rep->length = length;
  rep->chars = chars;
  return Text(rep);
}

Text Text::copyOf(std::string_view s) {
  char* chars;
  Text text = allocate(narrowLength(s.size()), chars);
  if (!s.empty()) std::memcpy(chars, s.data(), s.size());
  return text;
}

void Text::destroy(const TextRep* rep) noexcept {
  freeBlock(const_cast<TextRep*>(rep), sizeof(TextRep) + static_cast<std::size_t>(rep->length));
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
