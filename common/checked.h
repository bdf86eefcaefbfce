// Checked 32-bit signed arithmetic, narrowing and bounds checks.
//
// Every count, length, position and offset of the structures is a 32-bit signed integer. A sum
// or difference outside that range raises `Overflow` and never wraps; a length that does not fit
// raises `Fail` "Sequence.length"; an index outside `[0, length)` raises `Subscript`; a negative
// size for a new array or text raises `Size`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/failure.h"

inline constexpr std::int64_t MaxSequenceLength = std::numeric_limits<std::int32_t>::max();

[[nodiscard]] inline std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    raiseOverflow();
  return r;
}

[[nodiscard]] inline std::int32_t checkedSub(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    raiseOverflow();
  return r;
}

// Narrows the length of a text or array to a 32-bit signed count.
[[nodiscard]] inline std::int32_t narrowLength(std::size_t length) {
  if (length > static_cast<std::size_t>(MaxSequenceLength)) [[unlikely]]
    raiseFail(SequenceLengthText);
  return static_cast<std::int32_t>(length);
}

// Requires 0 <= index < length.
inline void checkIndex(std::int32_t index, std::int32_t length) {
  if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(length)) [[unlikely]]
    raiseSubscript();
}

// Requires 0 <= size: the size of a new array, text or slice.
inline void checkNewSize(std::int32_t size) {
  if (size < 0) [[unlikely]]
    raiseSize();
}
