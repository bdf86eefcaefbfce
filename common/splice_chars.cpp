/*
 * Builds a piece with a text put inside it from three copies laid end to end: head, inserted text,
 * tail. The same three steps exist for `memcpy`, 256-bit and 512-bit vectors, and each set is also
 * wrapped in a variant that shifts the line-break entries in the same call. Both public functions
 * are bound to one of these ways at load.
 */
#include "common/splice_chars.h"

#include <cstring>

#include "common/wide_copy.h"

namespace {

// The copies by `memcpy`, which they are where the processor has no AVX2.
void spliceByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                    const char* text, std::size_t middle) noexcept {
  std::memcpy(out, piece, head);
  copyInsertedByMemcpy(out + head, text, middle);
  // The piece resumes at `head` but the output at `head + middle`: with head 3, middle 1 and tail
  // 2, piece[3, 5) lands in out[4, 6).
  std::memcpy(out + head + middle, piece + head, tail);
}

void spliceWithEntriesByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                               const char* text, std::size_t middle, std::int32_t* outEntries,
                               const std::int32_t* entries, std::size_t count) noexcept {
  spliceWithShiftedEntries<spliceByMemcpy>(out, piece, head, tail, text, middle, outEntries,
                                           entries, count);
}

}  // namespace

#if defined(EDIT_REPLAY_WIDE_COPY)

namespace {

// Inline into the function that also writes the array, and out of line where the characters
// alone are asked for.
[[gnu::target("avx2"), gnu::always_inline]] inline void spliceWide(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle) noexcept {
  wide_copy::copyWide(out, piece, head);
  wide_copy::copyInsertedWide(out + head, text, middle);
  wide_copy::copyWide(out + head + middle, piece + head, tail);
}

// The same in 512-bit vectors.
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void spliceWide512(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle) noexcept {
  wide_copy::copyWide512(out, piece, head);
  wide_copy::copyInsertedWide512(out + head, text, middle);
  wide_copy::copyWide512(out + head + middle, piece + head, tail);
}

}  // namespace

#endif

// The candidates stand widest first, in the same order as for the function with entries below.
EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceCharsFunction, spliceChars, spliceWide512, spliceWide,
                           spliceByMemcpy);
EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceWithEntriesFunction, spliceCharsAndEntries,
                           wide_copy::spliceWithShiftedEntriesWide512<spliceWide512>,
                           wide_copy::spliceWithShiftedEntriesWide<spliceWide>,
                           spliceWithEntriesByMemcpy);

std::vector<SpliceCopies> splice_chars_detail::spliceCopiesThisProcessorRuns() {
  std::vector<SpliceCopies> ways;
#if defined(EDIT_REPLAY_WIDE_COPY)
  // This assignment replaces the whole list, so it must come before `memcpy` is appended.
  ways = wide_copy::vectorCopiesThisProcessorRuns<spliceWide512, spliceWide>();
#endif
  // Outside the conditional, so the list is never empty, even in a build without the vector
  // copies.
  ways.push_back({"memcpy", spliceByMemcpy, spliceWithEntriesByMemcpy});
  return ways;
}
