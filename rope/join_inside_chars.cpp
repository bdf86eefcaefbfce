#include "rope/join_inside_chars.h"

#include <cstring>

#include "common/wide_copy.h"
#include "rope/rope_node.h"

namespace join_inside_chars_detail {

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

}  // namespace

void joinInsideByMemcpy(char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
                        std::size_t m) noexcept {
  alignas(32) char frontChars[LeafCharLimit];  // T[0, p) ++ s: p + m < n + m <= LeafCharLimit
  {
    alignas(32) char headChars[LeafCharLimit];  // T[0, p)
    copyBytes(headChars, leaf, p);
    copyBytes(frontChars, headChars, p);  // T[0, p) ++ s
    copyInsertedByMemcpy(frontChars + p, s, m);
  }
  alignas(32) char tailChars[LeafCharLimit];  // T[p, n): n - p < n <= LeafCharLimit
  copyBytes(tailChars, leaf + p, q);
  copyBytes(out, frontChars, p + m);  // (T[0, p) ++ s) ++ T[p, n)
  copyBytes(out + p + m, tailChars, q);
}

void joinInsideWithEntriesByMemcpy(char* out, const char* leaf, std::size_t p, std::size_t q,
                                   const char* s, std::size_t m, std::int32_t* outEntries,
                                   const std::int32_t* entries, std::size_t count) noexcept {
  spliceWithShiftedEntries<joinInsideByMemcpy>(out, leaf, p, q, s, m, outEntries, entries, count);
}

}  // namespace join_inside_chars_detail

using join_inside_chars_detail::joinInsideByMemcpy;
using join_inside_chars_detail::joinInsideWithEntriesByMemcpy;

#if defined(EDIT_REPLAY_WIDE_COPY)

namespace {

using wide_copy::copyInsertedWide;
using wide_copy::copyWide;

// The copies of `joinInsideByMemcpy`, made in vectors: inline into the function that also writes
// the array, and out of line where the characters alone are asked for.
[[gnu::target("avx2"), gnu::always_inline]] inline void joinInsideWide(
    char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
    std::size_t m) noexcept {
  alignas(32) char frontChars[LeafCharLimit];
  {
    alignas(32) char headChars[LeafCharLimit];
    copyWide(headChars, leaf, p);
    copyWide(frontChars, headChars, p);
    copyInsertedWide(frontChars + p, s, m);
  }
  alignas(32) char tailChars[LeafCharLimit];
  copyWide(tailChars, leaf + p, q);
  copyWide(out, frontChars, p + m);
  copyWide(out + p + m, tailChars, q);
}

}  // namespace

#endif

EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceCharsFunction, joinInsideChars, joinInsideWide,
                           joinInsideByMemcpy);
EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceWithEntriesFunction, joinInsideCharsAndEntries,
                           wide_copy::spliceWithShiftedEntriesWide<joinInsideWide>,
                           joinInsideWithEntriesByMemcpy);

