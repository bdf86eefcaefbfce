// `lineBreaksOf`: the line-break array of a newly inserted text.
//
// A line break is a line feed not preceded by a carriage return, a carriage return followed by
// a line feed (one entry, at the carriage return), or a lone carriage return. Every other byte,
// tab included, is an ordinary character. The structures never scan text again: they only cut,
// join and shift these arrays, so a carriage return ending one text and a line feed starting a
// later one stay two breaks, and a line feed cut off from its carriage return has none.
#pragma once

#include <string_view>

#include "common/line_break_array.h"
#include "common/text.h"

namespace line_breaks_detail {
// `lineBreaksOf` of any text, out of line.
[[nodiscard]] LineBreaks lineBreaksOfText(std::string_view text);
}  // namespace line_breaks_detail

// The array of `text`, exactly as a scan from its end to its start that takes a carriage return
// and a following line feed as one break finds it. Returns the shared empty array when the text
// has no line break; its length is narrowed to 32 bits ("Sequence.length").
// Most inserted texts are a single character, and nearly always not a break: that case is
// answered here, inline, with no call. (A length of one needs no test that it fits; both
// line-break characters lie below every printable one.)
[[nodiscard]] inline LineBreaks lineBreaksOf(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) > '\r') [[likely]]
    return LineBreaks();
  return line_breaks_detail::lineBreaksOfText(text);
}

[[nodiscard]] inline LineBreaks lineBreaksOf(const Text& text) { return lineBreaksOf(text.view()); }
