#include "common/line_breaks_of.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// Requires text[i] to be a line feed or a carriage return. Every carriage return starts a break;
// a line feed starts one unless a carriage return stands right before it (the pair is one break,
// at the carriage return). This is what a scan from the end that takes a pair as one break finds.
inline bool startsBreak(const char* text, std::int32_t i) {
  return text[i] == CarriageReturn || i == 0 || text[i - 1] != CarriageReturn;
}

// Writes the entries of `text` to `out` in ascending order and returns how many there are
// (at most `length`).
std::int32_t scan(const char* text, std::int32_t length, std::int32_t* out) {
  std::int32_t* next = out;
  std::int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: most bytes are neither character, so only candidates are looked at.
  const __m128i lineFeeds = _mm_set1_epi8(LineFeed);
  const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
  for (; i + 16 <= length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, carriageReturns))));
    while (candidates != 0) {
      const std::int32_t at = i + __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (startsBreak(text, at)) *next++ = at;
    }
  }
#endif
  for (; i < length; ++i) {
    const char c = text[i];
    if ((c == LineFeed || c == CarriageReturn) && startsBreak(text, i)) *next++ = i;
  }
  return static_cast<std::int32_t>(next - out);
}

}  // namespace

LineBreaks lineBreaksOf(std::string_view text) {
  const std::int32_t length = narrowLength(text.size());
  // A text has at most one entry per character; most inserted texts are short enough for their
  // entries to be gathered on the stack, and only longer ones need a scratch array.
  constexpr std::int32_t StackSlots = 2048;
  std::int32_t stackSlots[StackSlots];
  std::unique_ptr<std::int32_t[]> heapSlots;
  std::int32_t* slots = stackSlots;
  if (length > StackSlots) {
    heapSlots.reset(new std::int32_t[static_cast<std::size_t>(length)]);
    slots = heapSlots.get();
  }
  const std::int32_t found = scan(text.data(), length, slots);
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(found, entries);
  if (found > 0)
    std::memcpy(entries, slots, sizeof(std::int32_t) * static_cast<std::size_t>(found));
  return breaks;
}
