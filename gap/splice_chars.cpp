#include "gap/splice_chars.h"

#include <cstring>

#include "common/shifted_run.h"

#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define EDIT_REPLAY_WIDE_SPLICE 1
#include <immintrin.h>
#endif

namespace splice_chars_detail {

void spliceByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                    const char* text, std::size_t middle) noexcept {
  std::memcpy(out, piece, head);
  // Most inserted texts are one character: stored directly rather than through a copy call.
  if (middle == 1)
    out[head] = *text;
  else
    std::memcpy(out + head, text, middle);
  std::memcpy(out + head + middle, piece + head, tail);
}

void spliceWithEntriesByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                               const char* text, std::size_t middle, std::int32_t* outEntries,
                               const std::int32_t* entries, std::size_t count) noexcept {
  spliceByMemcpy(out, piece, head, tail, text, middle);
  writeShiftedFrom(outEntries, entries, static_cast<std::int64_t>(count),
                   static_cast<std::int32_t>(head), static_cast<std::int32_t>(middle));
}

}  // namespace splice_chars_detail

namespace {

using splice_chars_detail::spliceByMemcpy;
using splice_chars_detail::spliceWithEntriesByMemcpy;

#if defined(EDIT_REPLAY_WIDE_SPLICE)

// n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as the first and the last word, which overlap
// where n is less than two words; both are read before either is written.
template <class Word>
[[gnu::always_inline]] inline void copyTwoOverlapping(char* to, const char* from,
                                                      std::size_t n) noexcept {
  Word first, last;
  std::memcpy(&first, from, sizeof(Word));
  std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &first, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
}

// One unaligned 32-byte vector.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i loadVector(const char* from) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}
[[gnu::target("avx2"), gnu::always_inline]] inline void storeVector(char* to, __m256i v) noexcept {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}

// 128 bytes as four 32-byte moves, all read before any is written.
[[gnu::target("avx2"), gnu::always_inline]] inline void moveFourVectors(char* to,
                                                                        const char* from) noexcept {
  const __m256i a = loadVector(from), b = loadVector(from + 32), c = loadVector(from + 64),
                d = loadVector(from + 96);
  storeVector(to, a);
  storeVector(to + 32, b);
  storeVector(to + 64, c);
  storeVector(to + 96, d);
}

// n bytes in 128-byte steps, the last step overlapping the one before it instead of a loop over
// the bytes left over; shorter copies by two overlapping moves of the largest size that fits.
// The steps are wide so that a piece's head or tail, a few hundred bytes, takes two or three
// passes instead of ten or more: fewer loop branches to run and, at the loop's exit, a short
// count of passes that the processor predicts well.
[[gnu::target("avx2"), gnu::always_inline]] inline void copyWide(char* to, const char* from,
                                                                  std::size_t n) noexcept {
  if (n >= 128) {
    for (std::size_t i = 0; i + 128 <= n; i += 128) moveFourVectors(to + i, from + i);
    moveFourVectors(to + n - 128, from + n - 128);
    return;
  }
  if (n >= 64) {
    const __m256i a = loadVector(from), b = loadVector(from + 32),
                  c = loadVector(from + n - 64), d = loadVector(from + n - 32);
    storeVector(to, a);
    storeVector(to + 32, b);
    storeVector(to + n - 64, c);
    storeVector(to + n - 32, d);
    return;
  }
  if (n >= 32) {
    copyTwoOverlapping<__m256i>(to, from, n);
    return;
  }
  if (n >= 16) {
    copyTwoOverlapping<__m128i>(to, from, n);
    return;
  }
  if (n >= 8) {
    copyTwoOverlapping<std::uint64_t>(to, from, n);
    return;
  }
  if (n >= 4) {
    copyTwoOverlapping<std::uint32_t>(to, from, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

[[gnu::target("avx2"), gnu::always_inline]] inline void spliceWideInline(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle) noexcept {
  copyWide(out, piece, head);
  if (middle == 1)
    out[head] = *text;
  else
    copyWide(out + head, text, middle);
  copyWide(out + head + middle, piece + head, tail);
}

// The entry out[j] for entries[j] >= from moved by shift, eight at a time: as
// `writeShiftedFrom`, its last step overlapping the one before it. (A lambda would not take on
// the function's target.)
[[gnu::target("avx2"), gnu::always_inline]] inline void writeEightShiftedFrom(
    std::int32_t* out, const std::int32_t* entries, std::size_t at, __m256i belowCut,
    __m256i shifts) noexcept {
  const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + at));
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(out + at),
      _mm256_add_epi32(eight, _mm256_and_si256(_mm256_cmpgt_epi32(eight, belowCut), shifts)));
}

[[gnu::target("avx2")]] void spliceWide(char* out, const char* piece, std::size_t head,
                                        std::size_t tail, const char* text,
                                        std::size_t middle) noexcept {
  spliceWideInline(out, piece, head, tail, text, middle);
}

[[gnu::target("avx2")]] void spliceWithEntriesWide(char* out, const char* piece,
                                                   std::size_t head, std::size_t tail,
                                                   const char* text, std::size_t middle,
                                                   std::int32_t* outEntries,
                                                   const std::int32_t* entries,
                                                   std::size_t count) noexcept {
  spliceWideInline(out, piece, head, tail, text, middle);
  const auto from = static_cast<std::int32_t>(head);
  const auto shift = static_cast<std::int32_t>(middle);
  if (count < 8) {
    writeShiftedFrom(outEntries, entries, static_cast<std::int64_t>(count), from, shift);
    return;
  }
  // entry >= from is entry > from - 1, which 1 <= from keeps within 32 bits.
  const __m256i belowCut = _mm256_set1_epi32(from - 1);
  const __m256i shifts = _mm256_set1_epi32(shift);
  for (std::size_t j = 0; j + 8 <= count; j += 8)
    writeEightShiftedFrom(outEntries, entries, j, belowCut, shifts);
  writeEightShiftedFrom(outEntries, entries, count - 8, belowCut, shifts);
}

using SpliceFunction = void(char*, const char*, std::size_t, std::size_t, const char*,
                            std::size_t) noexcept;
using SpliceWithEntriesFunction = void(char*, const char*, std::size_t, std::size_t,
                                       const char*, std::size_t, std::int32_t*,
                                       const std::int32_t*, std::size_t) noexcept;

// Run by the dynamic loader, before any constructor: they may call nothing that needs the
// program set up, and they are built without the sanitizers' checks, which are not set up yet
// either.
#define EDIT_REPLAY_RESOLVER extern "C" __attribute__((no_sanitize("address", "undefined")))

EDIT_REPLAY_RESOLVER SpliceFunction* editReplayResolveSpliceChars() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? spliceWide : spliceByMemcpy;
}
EDIT_REPLAY_RESOLVER SpliceWithEntriesFunction* editReplayResolveSpliceCharsAndEntries() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? spliceWithEntriesWide : spliceWithEntriesByMemcpy;
}

#endif

}  // namespace

#if defined(EDIT_REPLAY_WIDE_SPLICE)

// Each bound once, when the program is loaded, to the function for this processor.
void spliceChars(char* out, const char* piece, std::size_t head, std::size_t tail,
                 const char* text, std::size_t middle) noexcept
    __attribute__((ifunc("editReplayResolveSpliceChars")));
void spliceCharsAndEntries(char* out, const char* piece, std::size_t head, std::size_t tail,
                           const char* text, std::size_t middle, std::int32_t* outEntries,
                           const std::int32_t* entries, std::size_t count) noexcept
    __attribute__((ifunc("editReplayResolveSpliceCharsAndEntries")));

#else

void spliceChars(char* out, const char* piece, std::size_t head, std::size_t tail,
                 const char* text, std::size_t middle) noexcept {
  spliceByMemcpy(out, piece, head, tail, text, middle);
}
void spliceCharsAndEntries(char* out, const char* piece, std::size_t head, std::size_t tail,
                           const char* text, std::size_t middle, std::int32_t* outEntries,
                           const std::int32_t* entries, std::size_t count) noexcept {
  spliceWithEntriesByMemcpy(out, piece, head, tail, text, middle, outEntries, entries, count);
}

#endif
