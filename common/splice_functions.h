// The two kinds of function that make a splice's copies by one call (the gap's cut of a piece,
// the rope's join inside a leaf), and a named pair of them: one way of making the copies.
#pragma once

#include <cstddef>
#include <cstdint>

// out[0, head + middle + tail) = piece[0, head) ++ text[0, middle) ++ piece[head, head + tail).
using SpliceCharsFunction = void(char* out, const char* piece, std::size_t head,
                                 std::size_t tail, const char* text, std::size_t middle) noexcept;

// The same, and the piece's array for a text without line breaks: outEntries[j] = entries[j],
// moved by `middle` where it is at least `head`, for 0 <= j < count.
using SpliceWithEntriesFunction = void(char* out, const char* piece, std::size_t head,
                                       std::size_t tail, const char* text, std::size_t middle,
                                       std::int32_t* outEntries, const std::int32_t* entries,
                                       std::size_t count) noexcept;

// A text put inside the characters at `chars` in place: chars[head + middle, head + middle +
// tail) = the old chars[head, head + tail), then chars[head, head + middle) = text[0, middle);
// and the array's entries from the cut on moved by `middle`, in place.
using SpliceInPlaceFunction = void(char* chars, std::size_t head, std::size_t tail,
                                   const char* text, std::size_t middle, std::int32_t* entries,
                                   std::size_t count) noexcept;

// Both functions of one way, named for the instructions they make the copies with.
struct SpliceCopies {
  const char* name;
  SpliceCharsFunction* chars;
  SpliceWithEntriesFunction* withEntries;
};
