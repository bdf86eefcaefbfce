// The copies that make a piece with a text put inside it, by one call.
//
// Nearly every insertion away from the gap makes these copies: the piece's head and tail, a few
// hundred bytes each, the inserted text, mostly one character, and, for a text without line
// breaks, the piece's array with the entries from the cut on moved. Where the processor has
// 256-bit vectors (AVX2, looked up once, when the program is loaded) one function makes them all
// in 32-byte steps, or in 64-byte steps where it has AVX-512, instead of two calls to `memcpy`,
// each with its own dispatch on the size and the values kept around it, and a four-wide loop;
// elsewhere the function calls `memcpy` and writes the array four entries at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/splice_functions.h"

// out[0, head) = piece[0, head), then text[0, middle), then piece[head, head + tail). Requires
// `out` to overlap neither source.
void spliceChars(char* out, const char* piece, std::size_t head, std::size_t tail,
                 const char* text, std::size_t middle) noexcept;

// `spliceChars`, and the array of the result for a text without line breaks: outEntries[j] =
// entries[j], moved by `middle` where it is at least `head`, for 0 <= j < count. Requires
// 1 <= head, every moved entry to fit 32 bits and neither output to overlap a source.
void spliceCharsAndEntries(char* out, const char* piece, std::size_t head, std::size_t tail,
                           const char* text, std::size_t middle, std::int32_t* outEntries,
                           const std::int32_t* entries, std::size_t count) noexcept;

namespace splice_chars_detail {
// Every way of making the copies that this processor runs, the widest first (the one the program
// runs) and `memcpy` last.
std::vector<SpliceCopies> spliceCopiesThisProcessorRuns();
}  // namespace splice_chars_detail
