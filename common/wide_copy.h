// The functions that make a splice's copies by one call, on the insertions' hot paths (the
// gap's cut of a piece, the rope's join inside a leaf; their types are in splice_functions.h):
// the array written after the characters, copies of characters and entries in 256-bit vectors
// (AVX2) and in 512-bit vectors (AVX-512), and the means to choose the widest function the
// processor runs once, when the program is loaded.
//
// Where the compiler targets x86-64 for ELF, `EDIT_REPLAY_WIDE_COPY` is defined and the vector
// helpers exist. They are built for their vectors whatever the rest of the program is built for,
// and inline only into functions that are too (`[[gnu::target("avx2")]]`,
// `[[gnu::target(EDIT_REPLAY_TARGET_512)]]`), which the program reaches through an `ifunc`
// (`EDIT_REPLAY_CHOOSE_AT_LOAD`); elsewhere that macro defines the function as the plain one.
// Only the source files that define such functions include this header.
//
// Why both widths: valgrind, and processors before AVX-512, run the 256-bit functions; where the
// processor has AVX-512, the 512-bit ones take half the moves, and copy a short run (an inserted
// text, a head or tail under 64 bytes) in one masked move instead of a chain of tests on its
// length (docs/design.md has the measurements).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/break_cut.h"
#include "common/shifted_run.h"
#include "common/splice_functions.h"

// An inserted text, nearly always one typed character: that one is stored directly, which
// costs less than a call to `memcpy`.
[[gnu::always_inline]] inline void copyInsertedByMemcpy(char* to, const char* from,
                                                        std::size_t n) noexcept {
  if (n == 1)
    *to = *from;
  else
    std::memcpy(to, from, n);
}

// The `SpliceWithEntriesFunction` whose characters `chars` makes, its array written by
// `writeShiftedFrom`. Requires 1 <= head, every moved entry to fit 32 bits and neither output to
// overlap a source.
template <SpliceCharsFunction* chars>
void spliceWithShiftedEntries(char* out, const char* piece, std::size_t head, std::size_t tail,
                              const char* text, std::size_t middle, std::int32_t* outEntries,
                              const std::int32_t* entries, std::size_t count) noexcept {
  chars(out, piece, head, tail, text, middle);
  writeShiftedFrom(outEntries, entries, static_cast<std::int64_t>(count),
                   static_cast<std::int32_t>(head), static_cast<std::int32_t>(middle));
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define EDIT_REPLAY_WIDE_COPY 1
#include <immintrin.h>

// A resolver is run by the dynamic loader, before any constructor: it may call nothing that
// needs the program set up, and it is built without the sanitizers' checks, which are not set
// up yet either.
#define EDIT_REPLAY_RESOLVER extern "C" __attribute__((no_sanitize("address", "undefined")))

// The instructions the 512-bit functions are built for: AVX-512's foundation and its byte and
// word moves (byte masks), and BMI2 for the `bzhi` that makes a mask.
#define EDIT_REPLAY_TARGET_512 "avx512f,avx512bw,bmi2"

// For resolvers and tests: whether this processor has AVX2, and what the 512-bit functions use.
__attribute__((no_sanitize("address", "undefined"))) inline bool cpuHasAvx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
__attribute__((no_sanitize("address", "undefined"))) inline bool cpuHasAvx512() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
}

// Defines the function `name`, of type `Type`, as `wide512` where the processor has AVX-512, as
// `wide` where it has AVX2 and as `plain` elsewhere, bound once, when the program is loaded. At
// namespace scope, after all three.
#define EDIT_REPLAY_CHOOSE_AT_LOAD(Type, name, wide512, wide, plain)             \
  EDIT_REPLAY_RESOLVER Type* editReplayResolve_##name() {                        \
    return cpuHasAvx512() ? wide512 : cpuHasAvx2() ? wide : plain;               \
  }                                                                              \
  Type name __attribute__((ifunc("editReplayResolve_" #name)))

namespace wide_copy {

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

// 128 bytes as four 32-byte moves, all read before any is written. (The four are named: held in a
// small array, GCC at -O2 keeps them on the stack.)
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
// The steps are wide so that a text's head or tail, a few hundred bytes, takes two or three
// passes instead of ten or more: fewer loop branches to run and, at the loop's exit, a short
// count of passes that the processor predicts well. Requires [to, to + n) not to overlap
// [from, from + n).
[[gnu::target("avx2"), gnu::always_inline]] inline void copyWide(char* to, const char* from,
                                                                  std::size_t n) noexcept {
  if (n >= 128) {
    // The steps counted by one negative index up to the last step, which leaves the loop by the
    // sign of the addition that moves it.
    char* const lastTo = to + n - 128;
    const char* const lastFrom = from + n - 128;
    for (std::ptrdiff_t i = -static_cast<std::ptrdiff_t>(n - 128); i < 0; i += 128)
      moveFourVectors(lastTo + i, lastFrom + i);
    moveFourVectors(lastTo, lastFrom);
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
  // Not a loop over the bytes, which GCC turns into a call to `memcpy` where it sees that the
  // two ranges cannot overlap.
  if (n >= 2) {
    copyTwoOverlapping<std::uint16_t>(to, from, n);
    return;
  }
  if (n == 1) *to = *from;
}

// [from, from + n) moved up to [to, to + n), to > from, the ranges overlapping: up to 128 bytes
// by `copyWide`, which reads them all before it writes any; longer, in 128-byte steps from the
// top down, the lowest 128 bytes read first and written last, so that no step reads a byte a
// step before it has written.
[[gnu::target("avx2"), gnu::always_inline]] inline void moveUpWide(char* to, const char* from,
                                                                    std::size_t n) noexcept {
  if (n <= 128) {
    copyWide(to, from, n);
    return;
  }
  const __m256i a = loadVector(from), b = loadVector(from + 32), c = loadVector(from + 64),
                d = loadVector(from + 96);
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(n - 128); i > 0; i -= 128)
    moveFourVectors(to + i, from + i);
  storeVector(to, a);
  storeVector(to + 32, b);
  storeVector(to + 64, c);
  storeVector(to + 96, d);
}

// `copyInsertedByMemcpy` with `copyWide`.
[[gnu::target("avx2"), gnu::always_inline]] inline void copyInsertedWide(char* to,
                                                                          const char* from,
                                                                          std::size_t n) noexcept {
  if (n == 1)
    *to = *from;
  else
    copyWide(to, from, n);
}

// Eight entries as a GCC vector, whose operators work lane by lane.
using EightLanes = std::int32_t __attribute__((vector_size(32)));

// The entries out[at, at + 8) for entries[at, at + 8), each moved by `shifts` unless it goes
// before the cut. (A lambda would not take on the function's target.)
[[gnu::target("avx2"), gnu::always_inline]] inline void writeEightShiftedFrom(
    std::int32_t* out, const std::int32_t* entries, std::size_t at, EightLanes cut,
    EightLanes shifts) noexcept {
  const EightLanes eight = reinterpret_cast<EightLanes>(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + at)));
  EightLanes before;
  answerGoesBeforeCut(eight, cut, before);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                      reinterpret_cast<__m256i>(eight + (~before & shifts)));
}

// `writeShiftedFrom` eight entries at a time, its last step overlapping the one before it; that
// step's entries are read before any is written, so `out` may be the source itself (an array
// changed in place). Requires every moved entry to fit 32 bits and [out, out + count) to be the
// source or not to overlap it.
[[gnu::target("avx2"), gnu::always_inline]] inline void writeShiftedFromWide(
    std::int32_t* out, const std::int32_t* entries, std::size_t count, std::int32_t from,
    std::int32_t shift) noexcept {
  if (count < 8) {
    writeShiftedFrom(out, entries, static_cast<std::int64_t>(count), from, shift);
    return;
  }
  const EightLanes cut = {from, from, from, from, from, from, from, from};
  const EightLanes shifts = {shift, shift, shift, shift, shift, shift, shift, shift};
  alignas(32) std::int32_t last[8];
  writeEightShiftedFrom(last, entries + count - 8, 0, cut, shifts);
  for (std::size_t j = 0; j + 8 <= count; j += 8)
    writeEightShiftedFrom(out, entries, j, cut, shifts);
  std::memcpy(out + count - 8, last, sizeof last);
}

// `spliceWithShiftedEntries` for a vector `chars`, its array written eight entries at a time.
template <SpliceCharsFunction* chars>
[[gnu::target("avx2")]] void spliceWithShiftedEntriesWide(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle, std::int32_t* outEntries, const std::int32_t* entries,
    std::size_t count) noexcept {
  chars(out, piece, head, tail, text, middle);
  writeShiftedFromWide(outEntries, entries, count, static_cast<std::int32_t>(head),
                       static_cast<std::int32_t>(middle));
}


// The same copies in 512-bit vectors.

// 128 bytes as two 64-byte moves, both read before either is written.
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void moveTwoVectors512(
    char* to, const char* from) noexcept {
  const __m512i a = _mm512_loadu_si512(from), b = _mm512_loadu_si512(from + 64);
  _mm512_storeu_si512(to, a);
  _mm512_storeu_si512(to + 64, b);
}

// `copyWide` in 64-byte vectors: the same 128-byte steps, 65 to 128 bytes as the first and the
// last vector, and up to 64 bytes as one masked move, which reads and writes those bytes alone
// (a lane the mask leaves out is neither loaded, so it cannot fault, nor stored).
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void copyWide512(
    char* to, const char* from, std::size_t n) noexcept {
  if (n > 128) {
    char* const lastTo = to + n - 128;
    const char* const lastFrom = from + n - 128;
    for (std::ptrdiff_t i = -static_cast<std::ptrdiff_t>(n - 128); i < 0; i += 128)
      moveTwoVectors512(lastTo + i, lastFrom + i);
    moveTwoVectors512(lastTo, lastFrom);
    return;
  }
  if (n > 64) {
    const __m512i first = _mm512_loadu_si512(from), last = _mm512_loadu_si512(from + n - 64);
    _mm512_storeu_si512(to, first);
    _mm512_storeu_si512(to + n - 64, last);
    return;
  }
  const __mmask64 bytes = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n));
  _mm512_mask_storeu_epi8(to, bytes, _mm512_maskz_loadu_epi8(bytes, from));
}

// `copyInsertedByMemcpy` with `copyWide512`.
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void copyInsertedWide512(
    char* to, const char* from, std::size_t n) noexcept {
  if (n == 1)
    *to = *from;
  else
    copyWide512(to, from, n);
}

// Sixteen entries as a GCC vector.
using SixteenLanes = std::int32_t __attribute__((vector_size(64)));

// `writeEightShiftedFrom` for the sixteen entries out[at, at + 16), or for those of them that
// `lanes` selects (the others are neither read nor written).
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void writeSixteenShiftedFrom(
    std::int32_t* out, const std::int32_t* entries, std::size_t at, __mmask16 lanes,
    SixteenLanes cut, SixteenLanes shifts) noexcept {
  const SixteenLanes sixteen =
      reinterpret_cast<SixteenLanes>(_mm512_maskz_loadu_epi32(lanes, entries + at));
  SixteenLanes before;
  answerGoesBeforeCut(sixteen, cut, before);
  _mm512_mask_storeu_epi32(out + at, lanes, reinterpret_cast<__m512i>(sixteen + (~before & shifts)));
}

// `writeShiftedFromWide` sixteen entries at a time, up to sixteen by one masked step, and the
// rest by steps of sixteen and a last masked step over the entries left (each entry written
// once, so `out` may be the source itself).
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void writeShiftedFromWide512(
    std::int32_t* out, const std::int32_t* entries, std::size_t count, std::int32_t from,
    std::int32_t shift) noexcept {
  const auto cut = reinterpret_cast<SixteenLanes>(_mm512_set1_epi32(from));
  const auto shifts = reinterpret_cast<SixteenLanes>(_mm512_set1_epi32(shift));
  constexpr __mmask16 all = 0xffff;
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) writeSixteenShiftedFrom(out, entries, j, all, cut, shifts);
  if (j < count)
    writeSixteenShiftedFrom(out, entries, j,
                            static_cast<__mmask16>(_bzhi_u32(all, static_cast<unsigned>(count - j))),
                            cut, shifts);
}

// `spliceWithShiftedEntries` for a 512-bit `chars`, its array written sixteen entries at a time.
template <SpliceCharsFunction* chars>
[[gnu::target(EDIT_REPLAY_TARGET_512)]] void spliceWithShiftedEntriesWide512(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle, std::int32_t* outEntries, const std::int32_t* entries,
    std::size_t count) noexcept {
  chars(out, piece, head, tail, text, middle);
  writeShiftedFromWide512(outEntries, entries, count, static_cast<std::int32_t>(head),
                          static_cast<std::int32_t>(middle));
}

// The vector ways of making a splice's copies whose characters `chars512` and `chars` make, that
// this processor runs, the widest first (the one `EDIT_REPLAY_CHOOSE_AT_LOAD` chooses): for the
// tests, which run every way.
template <SpliceCharsFunction* chars512, SpliceCharsFunction* chars>
std::vector<SpliceCopies> vectorCopiesThisProcessorRuns() {
  std::vector<SpliceCopies> ways;
  if (cpuHasAvx512())
    ways.push_back({"AVX-512", chars512, spliceWithShiftedEntriesWide512<chars512>});
  if (cpuHasAvx2()) ways.push_back({"AVX2", chars, spliceWithShiftedEntriesWide<chars>});
  return ways;
}

}  // namespace wide_copy

#else

// Without `ifunc` there is nothing to choose: `name` forwards to `plain`, and neither vector
// function is built. The forwarding is written here once for each of the two function types.
#define EDIT_REPLAY_CHOOSE_AT_LOAD(Type, name, wide512, wide, plain) \
  EDIT_REPLAY_FORWARD_##Type(name, plain)
#define EDIT_REPLAY_FORWARD_SpliceCharsFunction(name, plain)                                     \
  void name(char* out, const char* piece, std::size_t head, std::size_t tail, const char* text, \
            std::size_t middle) noexcept {                                                     \
    plain(out, piece, head, tail, text, middle);                                               \
  }                                                                                            \
  static_assert(true)
#define EDIT_REPLAY_FORWARD_SpliceInPlaceFunction(name, plain)                                   \
  void name(char* chars, std::size_t head, std::size_t tail, const char* text, std::size_t middle, \
            std::int32_t* entries, std::size_t count) noexcept {                                 \
    plain(chars, head, tail, text, middle, entries, count);                                      \
  }                                                                                              \
  static_assert(true)
#define EDIT_REPLAY_FORWARD_SpliceWithEntriesFunction(name, plain)                               \
  void name(char* out, const char* piece, std::size_t head, std::size_t tail, const char* text, \
            std::size_t middle, std::int32_t* outEntries, const std::int32_t* entries,         \
            std::size_t count) noexcept {                                                      \
    plain(out, piece, head, tail, text, middle, outEntries, entries, count);                   \
  }                                                                                            \
  static_assert(true)

#endif
