// `spliceText`: a piece's text with another text put inside it, as one new text.
//
// The *one piece* cut makes this for nearly every insertion away from the gap, so it is
// written out for its three parts instead of going through a general list join.
#pragma once

#include <cstdint>

#include "common/checked.h"
#include "common/text.h"
#include "common/splice_chars.h"

// spliceText for a caller that has shown 0 <= f <= len(piece) and 1 <= len(piece) +
// len(text) < 2^31: nothing is left to test but the allocation.
[[nodiscard, gnu::always_inline]] inline Text spliceTextInside(const Text& piece, std::int32_t f,
                                                               const Text& text) {
  const std::int32_t length = piece.length() + text.length();
  char* chars;
  Text spliced = Text::allocate(length, chars);
  const auto head = static_cast<std::size_t>(f);
  spliceChars(chars, piece.data(), head, static_cast<std::size_t>(piece.length()) - head,
              text.data(), static_cast<std::size_t>(text.length()));
  return spliced;
}

// Characters [0, f) of `piece`, then `text`, then characters [f, end) of `piece`, copied once
// into a text of the total length. Requires 0 <= f <= len(piece) (`Subscript`); a result of
// 2^31 characters or more raises `Size` before anything is allocated.
[[nodiscard]] inline Text spliceText(const Text& piece, std::int32_t f, const Text& text) {
  if (static_cast<std::uint32_t>(f) > static_cast<std::uint32_t>(piece.length())) [[unlikely]]
    raiseSubscript();
  if (std::int64_t{piece.length()} + text.length() > MaxSequenceLength) [[unlikely]]
    raiseSize();
  if (piece.empty() && text.empty()) return Text();
  return spliceTextInside(piece, f, text);
}
