#include "rope/join_inside_chars.h"

#include <cstring>

#include "common/wide_copy.h"
#include "rope/rope_node.h"

// The copies of M1 through the three texts that live only until the leaf's text is made, each
// in a buffer on the stack (the fit test bounds each by `LeafCharLimit`), with `copy` for a run
// of the leaf or of a buffer and `copyInserted` for s. Written once for the three ways of making
// them: a template or a lambda would not take on the target of a vector function.
#define EDIT_REPLAY_JOIN_INSIDE_COPIES(copy, copyInserted)                                \
  /* T[0, p) ++ s: p + m < n + m <= LeafCharLimit */                                     \
  alignas(64) char frontChars[LeafCharLimit];                                             \
  {                                                                                       \
    alignas(64) char headChars[LeafCharLimit]; /* T[0, p) */                              \
    copy(headChars, leaf, p);                                                             \
    copy(frontChars, headChars, p); /* T[0, p) ++ s */                                    \
    copyInserted(frontChars + p, s, m);                                                   \
  }                                                                                       \
  alignas(64) char tailChars[LeafCharLimit]; /* T[p, n): n - p < n <= LeafCharLimit */    \
  copy(tailChars, leaf + p, q);                                                           \
  copy(out, frontChars, p + m); /* (T[0, p) ++ s) ++ T[p, n) */                           \
  copy(out + p + m, tailChars, q)

namespace {

// Copies n bytes by a call to `memcpy`. Where the compiler can bound n (a leaf's texts are
// bounded by the leaf limit), it would otherwise expand the copy into `rep movsq`, whose start-up
// costs more than the call for copies of a few hundred bytes; the empty `asm` hides the bound.
[[gnu::always_inline]] inline void copyBytes(char* dst, const char* src, std::size_t n) noexcept {
#if defined(__GNUC__)
  asm("" : "+r"(n));
#endif
  std::memcpy(dst, src, n);
}

// The copies by `memcpy`, which they are where the processor has no AVX2.
void joinInsideByMemcpy(char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
                        std::size_t m) noexcept {
  EDIT_REPLAY_JOIN_INSIDE_COPIES(copyBytes, copyInsertedByMemcpy);
}

void joinInsideWithEntriesByMemcpy(char* out, const char* leaf, std::size_t p, std::size_t q,
                                   const char* s, std::size_t m, std::int32_t* outEntries,
                                   const std::int32_t* entries, std::size_t count) noexcept {
  spliceWithShiftedEntries<joinInsideByMemcpy>(out, leaf, p, q, s, m, outEntries, entries, count);
}

}  // namespace

#if defined(EDIT_REPLAY_WIDE_COPY)

namespace {

// The copies of `joinInsideByMemcpy`, made in vectors: inline into the function that also writes
// the array, and out of line where the characters alone are asked for.
[[gnu::target("avx2"), gnu::always_inline]] inline void joinInsideWide(
    char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
    std::size_t m) noexcept {
  EDIT_REPLAY_JOIN_INSIDE_COPIES(wide_copy::copyWide, wide_copy::copyInsertedWide);
}

// The same in 512-bit vectors.
[[gnu::target(EDIT_REPLAY_TARGET_512), gnu::always_inline]] inline void joinInsideWide512(
    char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
    std::size_t m) noexcept {
  EDIT_REPLAY_JOIN_INSIDE_COPIES(wide_copy::copyWide512, wide_copy::copyInsertedWide512);
}

}  // namespace

#endif

EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceCharsFunction, joinInsideChars, joinInsideWide512,
                           joinInsideWide, joinInsideByMemcpy);
EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceWithEntriesFunction, joinInsideCharsAndEntries,
                           wide_copy::spliceWithShiftedEntriesWide512<joinInsideWide512>,
                           wide_copy::spliceWithShiftedEntriesWide<joinInsideWide>,
                           joinInsideWithEntriesByMemcpy);

std::vector<SpliceCopies> join_inside_chars_detail::joinInsideCopiesThisProcessorRuns() {
  std::vector<SpliceCopies> ways;
#if defined(EDIT_REPLAY_WIDE_COPY)
  ways = wide_copy::vectorCopiesThisProcessorRuns<joinInsideWide512, joinInsideWide>();
#endif
  ways.push_back({"memcpy", joinInsideByMemcpy, joinInsideWithEntriesByMemcpy});
  return ways;
}
