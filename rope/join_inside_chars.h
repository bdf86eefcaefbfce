// The copies that make the leaf of M1, T[0, p) ++ s ++ T[p, n), by one call.
//
// They are the copies that cutting and joining texts make: T[0, p) and T[p, n) cut as texts of
// their own, T[0, p) joined with s, then that result with T[p, n). The three texts that live only
// until the leaf's text is made are kept in buffers on the stack rather than in blocks of their
// own (the fit test bounds each by `LeafCharLimit`). Nearly every insertion makes them, a few
// hundred bytes each, with s mostly one character. Where the processor has 256-bit vectors
// (AVX2, looked up once, when the program is loaded) one function makes them all in 32-byte
// steps, or in 64-byte steps where it has AVX-512, instead of five calls to `memcpy`, each with
// its own dispatch on the size and the values kept around it; elsewhere the function calls
// `memcpy`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/splice_functions.h"

// out[0, p + m + q) = leaf[0, p) ++ s[0, m) ++ leaf[p, p + q), through the cut and joined texts
// above. Requires 0 < p, 0 < q, p + m + q <= LeafCharLimit and `out` to overlap no source.
void joinInsideChars(char* out, const char* leaf, std::size_t p, std::size_t q, const char* s,
                     std::size_t m) noexcept;

// `joinInsideChars`, and the array of the leaf for an s without line breaks: outEntries[j] =
// entries[j], moved by m where it is at least p, for 0 <= j < count. Requires every moved entry
// to fit 32 bits and neither output to overlap a source.
void joinInsideCharsAndEntries(char* out, const char* leaf, std::size_t p, std::size_t q,
                               const char* s, std::size_t m, std::int32_t* outEntries,
                               const std::int32_t* entries, std::size_t count) noexcept;

namespace join_inside_chars_detail {
// Every way of making the copies that this processor runs, the widest first (the one the program
// runs) and `memcpy` last.
std::vector<SpliceCopies> joinInsideCopiesThisProcessorRuns();
}  // namespace join_inside_chars_detail
