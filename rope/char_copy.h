// Copying the characters of a leaf's texts. Nearly every inserted text is one typed character,
// and a call into the general `memcpy` costs more than that copy itself, so one character is
// copied inline; anything longer goes to `memcpy`, always by a call.
#pragma once

#include <cstddef>
#include <cstring>

// Copies n bytes by a call to `memcpy`. Where the compiler can bound n (a leaf's texts are
// bounded by the leaf limit), it would otherwise expand the copy into `rep movsq`, whose start-up
// costs more than the call for copies of a few hundred bytes; the empty `asm` hides the bound.
// Requires [dst, dst + n) and [src, src + n) not to overlap.
[[gnu::always_inline]] inline void copyBytes(char* dst, const char* src, std::size_t n) noexcept {
#if defined(__GNUC__)
  asm("" : "+r"(n));
#endif
  std::memcpy(dst, src, n);
}

// Requires [dst, dst + n) and [src, src + n) not to overlap.
[[gnu::always_inline]] inline void copyChars(char* dst, const char* src, std::size_t n) noexcept {
  if (n == 1) {
    *dst = *src;
    return;
  }
  copyBytes(dst, src, n);
}
