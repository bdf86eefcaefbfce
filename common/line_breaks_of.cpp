#include "common/line_breaks_of.h"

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

// Calls `found(offset)` for every entry at an offset in [from, length), in ascending order, one
// byte at a time. Both characters lie below every printable one, so one compare passes over
// nearly every byte.
template <class Found>
inline void scanBytes(const char* text, std::int32_t from, std::int32_t length, Found found) {
  for (std::int32_t i = from; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > static_cast<unsigned char>(CarriageReturn)) continue;
    if ((c == LineFeed || c == CarriageReturn) && startsBreak(text, i)) found(i);
  }
}

// Calls `found(offset)` for every entry of `text`, in ascending order.
template <class Found>
inline void scan(const char* text, std::int32_t length, Found found) {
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
      if (startsBreak(text, at)) found(at);
    }
  }
#endif
  scanBytes(text, i, length, found);
}

// Most inserted texts are a character or two: they are scanned a byte at a time, and only longer
// ones take the path that scans sixteen bytes at a time.
constexpr std::int32_t ShortTextLength = 16;

// Two passes, the first only counting: the array is then allocated at its final size and filled
// directly, with no scratch storage. Most texts have no break, and for them the counting pass is
// all there is.
[[gnu::noinline]] LineBreaks lineBreaksOfLong(const char* chars, std::int32_t length) {
  std::int32_t count = 0;
  scan(chars, length, [&count](std::int32_t) { ++count; });
  if (count == 0) return LineBreaks();
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(count, entries);
  scan(chars, length, [&entries](std::int32_t at) { *entries++ = at; });
  return breaks;
}

[[gnu::noinline]] LineBreaks shortTextBreaks(const char* chars, std::int32_t length,
                                             std::int32_t count) {
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(count, entries);
  scanBytes(chars, 0, length, [&entries](std::int32_t at) { *entries++ = at; });
  return breaks;
}

}  // namespace

namespace line_breaks_detail {

LineBreaks lineBreaksOfText(std::string_view text) {
  const char* chars = text.data();
  const std::int32_t length = narrowLength(text.size());
  if (length >= ShortTextLength) return lineBreaksOfLong(chars, length);
  std::int32_t count = 0;
  scanBytes(chars, 0, length, [&count](std::int32_t) { ++count; });
  if (count == 0) return LineBreaks();
  return shortTextBreaks(chars, length, count);
}

}  // namespace line_breaks_detail
