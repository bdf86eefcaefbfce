// `writeShiftedRun`: a run of line-break entries copied into a new array, each moved by one
// character count, for a caller that has already shown every moved entry fits 32 bits.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// out[j] = source[j] + shift for 0 <= j < n. Four entries at a time where the machine has
// 128-bit integer vectors: the last four of a run of four or more are written once more,
// overlapping, with the values they already hold, instead of a loop over the one to three left
// over. Requires every sum to fit 32 bits and [out, out + n) not to overlap the source.
[[gnu::always_inline]] inline void writeShiftedRun(std::int32_t* out, const std::int32_t* source,
                                                   std::int64_t n, std::int32_t shift) noexcept {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i shifts = _mm_set1_epi32(shift);
    auto writeFour = [&](std::int64_t at) {
      const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_add_epi32(entries, shifts));
    };
    for (std::int64_t j = 0; j + 4 <= n; j += 4) writeFour(j);
    writeFour(n - 4);
    return;
  }
#endif
  for (std::int64_t j = 0; j < n; ++j) out[j] = source[j] + shift;
}
