// A text and its array put inside a piece's or a leaf's own, in their own blocks: what a
// structure does where it alone holds them and the blocks have room, instead of writing the same
// characters and entries into new blocks and dropping the old ones. The result is the splice's:
//   T[0, p) ++ s ++ T[p, n)   and   L[0, b) ++ (I + p) ++ (L[b, k) + m)
// with b the entries of L that go before the cut (`goesBeforeCut`), m and h the characters and
// entries of s. Nothing here can fail; the caller has checked that the shifted entries fit.
// `unspliceInPlace` takes it back, for an insertion that fails after the edit.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/break_cut.h"
#include "common/line_break_array.h"
#include "common/splice_functions.h"
#include "common/shifted_run.h"
#include "common/text.h"

// The characters after the cut moved up, the text written, and the array's entries from the cut
// on moved (`SpliceInPlaceFunction`), by one call: in vectors where the processor has AVX2,
// chosen when the program is loaded, by `memmove` elsewhere.
void spliceCharsInPlace(char* chars, std::size_t head, std::size_t tail, const char* text,
                        std::size_t middle, std::int32_t* entries, std::size_t count) noexcept;

namespace splice_in_place_detail {
// Every way of splicing in place that this processor runs, the widest first (the one the
// program runs): for the tests, which run every way.
struct InPlaceWay {
  const char* name;
  SpliceInPlaceFunction* splice;
};
std::vector<InPlaceWay> inPlaceWaysThisProcessorRuns();
}  // namespace splice_in_place_detail

// What a splice in place put where: enough to take it back.
struct SpliceInPlace {
  std::int32_t at;            // p: the characters before the cut
  std::int32_t oldLength;     // n
  std::int32_t chars;         // m
  std::int32_t entriesBefore; // b, where h > 0
  std::int32_t oldCount;      // k
  std::int32_t entries;       // h
};

// `text` (m characters, array `textBreaks` of h entries) put at p of the text (n characters)
// and the array (k entries) that `chars` and `lineBreaks` open; `lineBreaks` may be empty where
// k + h is 0 (the array stays the shared empty one). Requires 0 <= p <= n and both blocks to
// hold the result.
[[gnu::always_inline]] inline SpliceInPlace spliceInPlace(const TextEdit& chars, std::int32_t n,
                                   const LineBreaksEdit& lineBreaks, std::int32_t k,
                                   std::int32_t p, const Text& text,
                                   const LineBreaks& textBreaks) noexcept {
  const std::int32_t m = text.length();
  const std::int32_t h = textBreaks.count();
  const auto head = static_cast<std::size_t>(p);
  const auto tail = static_cast<std::size_t>(n - p);
  chars.setLength(n + m);
  if (h == 0) {
    // Nearly every typed character: no entry goes between the parts of the array, whose entries
    // from the cut on move with the characters, by the same call. Each entry is compared with
    // the cut rather than the cut searched for, so no step waits on another.
    spliceCharsInPlace(chars.chars(), head, tail, text.data(), static_cast<std::size_t>(m),
                       lineBreaks ? lineBreaks.entries() : nullptr,
                       lineBreaks ? static_cast<std::size_t>(k) : 0);
    return {p, n, m, 0, k, h};
  }
  spliceCharsInPlace(chars.chars(), head, tail, text.data(), static_cast<std::size_t>(m), nullptr,
                     0);
  // With entries to put in, the array is open (the caller's requirement), whatever k is; the
  // test tells the compiler so.
  assert(lineBreaks);
  if (!lineBreaks) [[unlikely]]
    return {p, n, m, 0, k, 0};
  std::int32_t* const e = lineBreaks.entries();
  const std::int32_t b = breaksBeforeCut(e, k, p);
  for (std::int32_t j = k; j-- > b;) e[j + h] = e[j] + m;
  const std::int32_t* const inserted = textBreaks.data();
  for (std::int32_t j = 0; j < h; ++j) e[b + j] = inserted[j] + p;
  lineBreaks.setCount(k + h);
  return {p, n, m, b, k, h};
}

// Takes back what `spliceInPlace` did, the same edits given.
inline void unspliceInPlace(const TextEdit& chars, const LineBreaksEdit& lineBreaks,
                            const SpliceInPlace& splice) noexcept {
  const std::int32_t p = splice.at;
  char* const c = chars.chars();
  std::memmove(c + p, c + p + splice.chars, static_cast<std::size_t>(splice.oldLength - p));
  chars.setLength(splice.oldLength);
  if (!lineBreaks) return;
  std::int32_t* const e = lineBreaks.entries();
  if (splice.entries == 0) {
    // The entries that moved are those at or beyond the inserted characters. (Rare: only an
    // insertion that fails after the edit comes here.)
    writeShiftedFrom(e, e, splice.oldCount, p + splice.chars, -splice.chars);
    return;
  }
  for (std::int32_t j = splice.entriesBefore; j < splice.oldCount; ++j)
    e[j] = e[j + splice.entries] - splice.chars;
  lineBreaks.setCount(splice.oldCount);
}
