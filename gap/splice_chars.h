// `spliceChars`: the three copies that make the characters of a piece with a text put inside it,
// by one call.
//
// Nearly every insertion away from the gap makes these copies: the piece's head and tail, a few
// hundred bytes each, and the inserted text, mostly one character. Where the processor has
// 256-bit vectors (AVX2, looked up once, when the program is loaded) all three are made by one
// function in 32-byte steps, instead of two calls to `memcpy`, each with its own dispatch on the
// size and the values kept around it; elsewhere the function calls `memcpy`.
#pragma once

#include <cstddef>

// out[0, head) = piece[0, head), then text[0, middle), then piece[head, head + tail). Requires
// `out` to overlap neither source.
void spliceChars(char* out, const char* piece, std::size_t head, std::size_t tail,
                 const char* text, std::size_t middle) noexcept;
