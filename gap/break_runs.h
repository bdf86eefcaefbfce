// Runs of line-break entries, each read from a source array and moved by a shift.
//
// The assembly of an array computes its entries in ascending order, run by run (a run is the
// part of the result that one source array and one shift give). These functions compute one run
// whose reads the caller has shown to lie inside the source, four entries at a time where the
// machine has 128-bit integer vectors and one at a time for the rest.
//
// With every read inside its source, the only failure an entry can have is a sum or difference
// that leaves 32 bits: `Overflow`. So which entry fails first does not change the failure, and
// the vector steps record overflow and raise it after their loop instead of testing each entry.
#pragma once

#include <cstdint>
#include <limits>

#include "common/checked.h"
#include "common/failure.h"
#include "common/shifted_run.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace break_runs_detail {

#if defined(__SSE2__)
inline __m128i load4(const std::int32_t* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store4(std::int32_t* p, __m128i v) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// In each lane, v = a + b wrapped: the sign bit is set where the sum left 32 bits (a and b of
// one sign, v of the other).
inline __m128i addOverflowBits(__m128i a, __m128i b, __m128i v) noexcept {
  return _mm_and_si128(_mm_xor_si128(a, v), _mm_xor_si128(b, v));
}
// In each lane, v = a - b wrapped: the sign bit is set where the difference left 32 bits (a and
// b of different signs, v of b's).
inline __m128i subtractOverflowBits(__m128i a, __m128i b, __m128i v) noexcept {
  return _mm_and_si128(_mm_xor_si128(a, b), _mm_xor_si128(a, v));
}
inline void raiseIfAnySign(__m128i bits) {
  if (_mm_movemask_ps(_mm_castsi128_ps(bits)) != 0) [[unlikely]]
    raiseOverflow();
}
#endif

}  // namespace break_runs_detail

// out[j] = source[j] for 0 <= j < n.
inline void copyBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n) noexcept {
  writeShiftedRun(out, source, n, 0);
}

namespace break_runs_detail {

// out[j] = source[j] - s (when `Subtract`) or + s for 0 <= j < n, every entry checked: the vector
// steps record overflow and raise it after their loop.
template <bool Subtract>
inline void shiftBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n,
                          std::int32_t s) {
  std::int64_t j = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i shifts = _mm_set1_epi32(s);
    __m128i bits = _mm_setzero_si128();
    for (; j + 4 <= n; j += 4) {
      const __m128i a = load4(source + j);
      const __m128i v = Subtract ? _mm_sub_epi32(a, shifts) : _mm_add_epi32(a, shifts);
      bits = _mm_or_si128(bits, Subtract ? subtractOverflowBits(a, shifts, v)
                                         : addOverflowBits(a, shifts, v));
      store4(out + j, v);
    }
    raiseIfAnySign(bits);
  }
#endif
  for (; j < n; ++j) out[j] = Subtract ? checkedSub(source[j], s) : checkedAdd(source[j], s);
}

}  // namespace break_runs_detail

// out[j] = source[j] + s for 0 <= j < n.
inline void addBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n,
                        std::int32_t s) {
  break_runs_detail::shiftBreakRun<false>(out, source, n, s);
}

// out[j] = source[j] - s for 0 <= j < n.
inline void subtractBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n,
                             std::int32_t s) {
  break_runs_detail::shiftBreakRun<true>(out, source, n, s);
}

// out[j] = (source[j] - s1) + s0 for 0 <= j < n: the difference is formed first.
inline void subtractAddBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n,
                                std::int32_t s1, std::int32_t s0) {
  for (std::int64_t j = 0; j < n; ++j) out[j] = checkedAdd(checkedSub(source[j], s1), s0);
}

// Raises `Overflow` unless every entry of a non-empty ascending run (a part of a line-break
// array) moved by a shift s >= 0 fits 32 bits: its last entry is its largest, so when that one
// moves within 32 bits every entry does, and one test stands for all of them.
inline void checkNonNegativeShift(const std::int32_t* source, std::int64_t n, std::int32_t s) {
  if (source[n - 1] > std::numeric_limits<std::int32_t>::max() - s) [[unlikely]]
    raiseOverflow();
}

// out[j] = source[j] + s for 0 <= j < n, for a shift s >= 0 and an ascending run, tested once
// before the run by `checkNonNegativeShift`.
inline void addNonNegativeBreakRun(std::int32_t* out, const std::int32_t* source, std::int64_t n,
                                   std::int32_t s) {
  if (n <= 0) return;
  checkNonNegativeShift(source, n, s);
  writeShiftedRun(out, source, n, s);
}
