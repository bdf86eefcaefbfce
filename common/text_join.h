// Joining texts: two texts, or a list of runs of texts, into one new text.
//
// A join never modifies its inputs. Where a side is empty the other text itself is the result
// (shared, not copied). A result of 2,147,483,648 characters or more raises `Size`, checked
// before anything is allocated.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/text.h"

// `first` followed by `second`; an empty side gives the other text itself.
[[nodiscard]] Text joinTexts(const Text& first, const Text& second);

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
