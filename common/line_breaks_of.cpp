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

// Writes start + j for every set bit j of `bits`, in ascending order.
inline void writeBitOffsets(std::int32_t*& out, std::int32_t start, unsigned bits) {
  for (; bits != 0; bits &= bits - 1) *out++ = start + __builtin_ctz(bits);
}

#if defined(__SSE2__)
using line_breaks_detail::blockEntries;

// Counts the entries of the blocks it is given, bytewise into two 64-bit lanes.
struct BlockCounter {
  __m128i sums = _mm_setzero_si128();
  void operator()(std::int32_t, __m128i entries) {
    sums = _mm_add_epi64(
        sums, _mm_sad_epu8(_mm_and_si128(entries, _mm_set1_epi8(1)), _mm_setzero_si128()));
  }
  std::int32_t total() const {
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
};

// Writes the offsets of the entries of the blocks it is given, in ascending order.
struct BlockWriter {
  std::int32_t*& out;
  void operator()(std::int32_t start, __m128i entries) {
    writeBitOffsets(out, start, static_cast<unsigned>(_mm_movemask_epi8(entries)));
  }
};
#else
// Without vectors the scan has no blocks.
struct BlockCounter {
  std::int32_t total() const { return 0; }
};
struct BlockWriter {
  std::int32_t*& out;
};
#endif

// Calls `foundBlock(start, entries)` for every 16-byte block at text + start that the vector
// scan covers (`entries` as `blockEntries` gives them), then `found(offset)` for every entry
// after those blocks, all in ascending order. Nothing in a block branches on its bytes.
template <class FoundBlock, class Found>
inline void scan(const char* text, std::int32_t length, FoundBlock&& foundBlock, Found found) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  if (length >= 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    foundBlock(0, blockEntries(first, _mm_slli_si128(first, 1)));
    for (i = 16; i + 16 <= length; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i - 1));
      foundBlock(i, blockEntries(bytes, previous));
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
  BlockCounter blocks;
  std::int32_t count = 0;
  scan(chars, length, blocks, [&count](std::int32_t) { ++count; });
  count += blocks.total();
  if (count == 0) return LineBreaks();
  std::int32_t* entries;
  LineBreaks breaks = LineBreaks::allocate(count, entries);
  scan(chars, length, BlockWriter{entries}, [&entries](std::int32_t at) { *entries++ = at; });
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

LineBreaks lineBreaksOfBits(unsigned entries) {
  std::int32_t count = 0;
  for (unsigned at = entries; at != 0; at &= at - 1) ++count;
  std::int32_t* out;
  LineBreaks breaks = LineBreaks::allocate(count, out);
  writeBitOffsets(out, 0, entries);
  return breaks;
}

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
