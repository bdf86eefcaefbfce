// `writeShiftedRun`: a run of line-break entries copied into a new array, each moved by one
// character count, for a caller that has already shown every moved entry fits 32 bits; and
// `writeShiftedFrom`, an array copied with the entries from a cut on moved.
#pragma once

#include <cstdint>

#include "common/break_cut.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace shifted_run_detail {

#if defined(__SSE2__)
// Four entries as a GCC vector, whose operators work lane by lane.
using FourLanes = std::int32_t __attribute__((vector_size(16)));
#endif

// out[j] = one(source[j]) for 0 <= j < n. Four entries at a time where the machine has 128-bit
// integer vectors (`four` gives the same for four lanes): the last four of a run of four or more
// are written once more, overlapping, with the values they already hold, instead of a loop over
// the one to three left over. Those four are read before anything is written, so `out` may be
// the source itself (an array changed in place); otherwise it must not overlap the source.
template <class Four, class One>
[[gnu::always_inline]] inline void writeRun(std::int32_t* out, const std::int32_t* source,
                                            std::int64_t n, Four four, One one) noexcept {
#if defined(__SSE2__)
  if (n >= 4) {
    auto readFour = [&](std::int64_t at) {
      return four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
    };
    auto writeFour = [&](std::int64_t at, __m128i entries) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), entries);
    };
    const __m128i last = readFour(n - 4);
    for (std::int64_t j = 0; j + 4 <= n; j += 4) writeFour(j, readFour(j));
    writeFour(n - 4, last);
    return;
  }
#else
  (void)four;
#endif
  for (std::int64_t j = 0; j < n; ++j) out[j] = one(source[j]);
}

}  // namespace shifted_run_detail

// out[j] = source[j] + shift for 0 <= j < n. Requires every sum to fit 32 bits and
// [out, out + n) to be the source or not to overlap it.
[[gnu::always_inline]] inline void writeShiftedRun(std::int32_t* out, const std::int32_t* source,
                                                   std::int64_t n, std::int32_t shift) noexcept {
#if defined(__SSE2__)
  const __m128i shifts = _mm_set1_epi32(shift);
  auto four = [shifts](__m128i entries) { return _mm_add_epi32(entries, shifts); };
#else
  auto four = nullptr;
#endif
  shifted_run_detail::writeRun(out, source, n, four,
                               [shift](std::int32_t entry) { return entry + shift; });
}

// out[j] = source[j], moved by `shift` unless it goes before a cut at `from` (`goesBeforeCut`),
// for 0 <= j < n. For a strictly ascending array this is the array cut at the character `from`
// with nothing put between the parts: the entries before the cut copied, the rest moved by the
// characters put in. Every entry is compared with the cut rather than the cut searched for, so
// no step waits on another. Requires every moved entry to fit 32 bits and [out, out + n) to be
// the source or not to overlap it.
[[gnu::always_inline]] inline void writeShiftedFrom(std::int32_t* out, const std::int32_t* source,
                                                    std::int64_t n, std::int32_t from,
                                                    std::int32_t shift) noexcept {
#if defined(__SSE2__)
  using Lanes = shifted_run_detail::FourLanes;
  const Lanes cut = {from, from, from, from};
  const Lanes shifts = {shift, shift, shift, shift};
  auto four = [cut, shifts](__m128i entries) {
    const Lanes lanes = reinterpret_cast<Lanes>(entries);
    Lanes before;
    answerGoesBeforeCut(lanes, cut, before);
    return reinterpret_cast<__m128i>(lanes + (~before & shifts));
  };
#else
  auto four = nullptr;
#endif
  shifted_run_detail::writeRun(out, source, n, four, [from, shift](std::int32_t entry) {
    return entry + (goesBeforeCut(entry, from) ? 0 : shift);
  });
}
