// Joining texts: two texts, or a list of runs of texts, into one new text.
//
// A join never modifies its inputs. Where a side is empty the other text itself is the result
// (shared, not copied). A result of 2,147,483,648 characters or more raises `Size`, checked
// before anything is allocated.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/text.h"

namespace text_join_detail {
// Requires sum < 2^31 (`Size`); computed wide so that it cannot wrap.
inline std::int32_t joinedLength(std::int64_t sum) {
  if (sum > MaxSequenceLength) [[unlikely]]
    raiseSize();
  return static_cast<std::int32_t>(sum);
}
}  // namespace text_join_detail

// `first` followed by `second`; an empty side gives the other text itself. Inline: the rope
// joins texts of a few characters on nearly every insertion.
[[nodiscard]] inline Text joinTexts(const Text& first, const Text& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  const std::int32_t length =
      text_join_detail::joinedLength(std::int64_t{first.length()} + std::int64_t{second.length()});
  char* chars;
  Text joined = Text::allocate(length, chars);
  std::memcpy(chars, first.data(), static_cast<std::size_t>(first.length()));
  std::memcpy(chars + first.length(), second.data(), static_cast<std::size_t>(second.length()));
  return joined;
}

// Characters [start, start + length) of a text, as one element of a list join.
struct TextRun {
  const Text* text;
  std::int32_t start;
  std::int32_t length;

  static TextRun whole(const Text& text) noexcept { return {&text, 0, text.length()}; }
  // Requires the range to lie inside the text; checked by the join (`Subscript`, `Size`).
  static TextRun slice(const Text& text, std::int32_t start, std::int32_t length) noexcept {
    return {&text, start, length};
  }
  bool isWhole() const noexcept { return start == 0 && length == text->length(); }
};

// The runs in order as one text, copied once into a block of the total length. An empty list
// gives the empty text; a one-element list gives that element itself when it is a whole text.
[[nodiscard]] Text joinTextList(std::initializer_list<TextRun> runs);
