// `lineBreaksOf`: the line-break array of a newly inserted text.
//
// A line break is a line feed not preceded by a carriage return, a carriage return followed by
// a line feed (one entry, at the carriage return), or a lone carriage return. Every other byte,
// tab included, is an ordinary character. The structures never scan text again: they only cut,
// join and shift these arrays, so a carriage return ending one text and a line feed starting a
// later one stay two breaks, and a line feed cut off from its carriage return has none.
#pragma once

#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/line_break_array.h"
#include "common/text.h"

namespace line_breaks_detail {
// `lineBreaksOf` of any text, out of line.
[[nodiscard]] LineBreaks lineBreaksOfText(std::string_view text);

// The array of a text of at most 16 characters whose entries are the set bits of `entries` (bit
// j for offset j), of which there is at least one; out of line.
[[nodiscard]] LineBreaks lineBreaksOfBits(unsigned entries);

#if defined(__SSE2__)
// The entries among 16 bytes, as a mask of 0xFF bytes: every carriage return, and every line feed
// whose previous byte is not a carriage return. `previous` holds the byte before each of them
// (0 before the text's first byte).
inline __m128i blockEntries(__m128i bytes, __m128i previous) {
  const __m128i returns = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
  const __m128i feeds = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  const __m128i afterReturn = _mm_cmpeq_epi8(previous, _mm_set1_epi8('\r'));
  return _mm_or_si128(returns, _mm_andnot_si128(afterReturn, feeds));
}
#endif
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

// The same for a text, whose storage is readable for `TextReadableChars` bytes however short it
// is. One typed character that is no break (most inserted texts) is answered as above; any other
// text that short is scanned as one 16-byte block, the bytes past its end masked off, so that its
// length decides nothing but whether it is that short, and nearly always it holds no break,
// which returns the shared empty array.
[[nodiscard]] inline LineBreaks lineBreaksOf(const Text& text) {
#if defined(__SSE2__)
  static_assert(TextReadableChars == 16);
  const std::int32_t length = text.length();
  if (length == 1 && static_cast<unsigned char>(*text.data()) > '\r') [[likely]]
    return LineBreaks();
  if (length <= TextReadableChars) [[likely]] {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i starts = line_breaks_detail::blockEntries(bytes, _mm_slli_si128(bytes, 1));
    const unsigned entries =
        static_cast<unsigned>(_mm_movemask_epi8(starts)) & ((1u << length) - 1);
    if (entries == 0) [[likely]] return LineBreaks();
    return line_breaks_detail::lineBreaksOfBits(entries);
  }
#endif
  return lineBreaksOf(text.view());
}
