/*
 * Builds a piece's characters with a text put inside it, and in a second form also writes the
 * piece's run of 32-bit entries, handing the cut offset and the text's length to the shifting
 * routine. Each form has a `memcpy` version and, where wide copying is compiled in, an AVX2
 * version. In that build a resolver picks the version for each public function at load time, so
 * calls carry no processor test. Otherwise the public functions forward to the `memcpy` versions.
 * Nothing is allocated here: the caller provides output room for head + middle + tail characters.
 */
#include "gap/splice_chars.h"

#include <cstring>

#include "common/shifted_run.h"
#include "common/wide_copy.h"


namespace splice_chars_detail {

void spliceByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                    const char* text, std::size_t middle) noexcept {
  // With piece "abcde", head 3, tail 2 and text "X", this writes "abc", the text lands at index 3,
  // and "de" at indices 4 and 5.
  std::memcpy(out, piece, head);
  // Most inserted texts are one character: stored directly rather than through a copy call.
  if (middle == 1)
    out[head] = *text;
  else
    std::memcpy(out + head, text, middle);
  // The source resumes at `head`, where the first copy stopped, while the destination has also
  // moved on by `middle`. A tail of 0 copies nothing.
  std::memcpy(out + head + middle, piece + head, tail);
}

void spliceWithEntriesByMemcpy(char* out, const char* piece, std::size_t head, std::size_t tail,
                               const char* text, std::size_t middle, std::int32_t* outEntries,
                               const std::int32_t* entries, std::size_t count) noexcept {
  spliceByMemcpy(out, piece, head, tail, text, middle);
  // `head` and `middle` are narrowed to 32 bits to match the entries, so both must fit in an
  // `std::int32_t`.
  writeShiftedFrom(outEntries, entries, static_cast<std::int64_t>(count),
                   static_cast<std::int32_t>(head), static_cast<std::int32_t>(middle));
}

}  // namespace splice_chars_detail

namespace {

using splice_chars_detail::spliceByMemcpy;
using splice_chars_detail::spliceWithEntriesByMemcpy;

#if defined(EDIT_REPLAY_WIDE_COPY)

using wide_copy::copyInsertedWide;
using wide_copy::copyWide;
using wide_copy::writeShiftedFromWide;

// Holds the wide copies once for both AVX2 functions below. It carries the same target as they do,
// which lets the compiler inline it into them.
[[gnu::target("avx2"), gnu::always_inline]] inline void spliceWideInline(
    char* out, const char* piece, std::size_t head, std::size_t tail, const char* text,
    std::size_t middle) noexcept {
  copyWide(out, piece, head);
  copyInsertedWide(out + head, text, middle);
  copyWide(out + head + middle, piece + head, tail);
}

// Contains AVX2 instructions, so it may run only after `cpuHasAvx2()` has said yes; the resolver
// is what ensures that.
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
  writeShiftedFromWide(outEntries, entries, count, static_cast<std::int32_t>(head),
                       static_cast<std::int32_t>(middle));
}

using SpliceFunction = void(char*, const char*, std::size_t, std::size_t, const char*,
                            std::size_t) noexcept;
using SpliceWithEntriesFunction = void(char*, const char*, std::size_t, std::size_t,
                                       const char*, std::size_t, std::int32_t*,
                                       const std::int32_t*, std::size_t) noexcept;

// Runs while the program is being loaded, possibly before static constructors, so it must not
// depend on state they set up. The `ifunc` attribute names it by string: rename both together.
EDIT_REPLAY_RESOLVER SpliceFunction* editReplayResolveSpliceChars() {
  return cpuHasAvx2() ? spliceWide : spliceByMemcpy;
}
EDIT_REPLAY_RESOLVER SpliceWithEntriesFunction* editReplayResolveSpliceCharsAndEntries() {
  return cpuHasAvx2() ? spliceWithEntriesWide : spliceWithEntriesByMemcpy;
}

#endif

}  // namespace

#if defined(EDIT_REPLAY_WIDE_COPY)

// Each bound once, when the program is loaded, to the function for this processor.
void spliceChars(char* out, const char* piece, std::size_t head, std::size_t tail,
                 const char* text, std::size_t middle) noexcept
    __attribute__((ifunc("editReplayResolveSpliceChars")));
// Has no body: calls land directly in the function the resolver returned, so both candidates must
// keep exactly this parameter list.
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
