// Copying an inserted text into a new one. Nearly every inserted text is one typed character,
// and a call into the general `memcpy` costs more than that copy itself, so one character is
// copied inline; anything longer goes to `memcpy`.
#pragma once

#include <cstddef>
#include <cstring>

// Requires [dst, dst + n) and [src, src + n) not to overlap.
[[gnu::always_inline]] inline void copyChars(char* dst, const char* src, std::size_t n) noexcept {
  if (n == 1) {
    *dst = *src;
    return;
  }
  std::memcpy(dst, src, n);
}
