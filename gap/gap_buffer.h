// `GapBuffer`: a persistent text of pieces split at one movable gap, with line-break arrays.
//
// A piece is a non-empty text together with its line-break array. The pieces before the gap and
// the pieces after it are each held as a stack whose first element touches the gap, so the
// pieces at the gap are taken, replaced or pushed in constant time. Each side is two parallel
// lists, one of texts and one of arrays: every operation pushes, pops or replaces a text and its
// array together.
//
// A buffer is a value. `insert` of a buffer returns a new buffer that shares every unchanged
// list tail, text and array with the one it was given, which stays valid; a buffer handed over
// (`insert(std::move(buffer), ...)`) is turned into its successor instead, changing in place
// only the cells, texts and arrays that it alone holds (gap_insert.h).
//
// Invariants of every buffer that `insert` builds (checked by `verify`, never by the programs):
//   1. leftTexts and leftBreaks have the same length, and so do rightTexts and rightBreaks; the
//      k-th array belongs to the k-th text.
//   2. cursor is the sum of the lengths of the texts in leftTexts.
//   3. lineCount is the sum of the counts of the arrays in leftBreaks.
//   4. The text held is leftTexts from its last element to its first, then rightTexts from its
//      first element to its last.
//   5. Every piece text is non-empty.
//   6. Every array is strictly ascending and each entry lies inside its piece
//      (0 <= entry < length of the text).
#pragma once

#include <cstdint>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/persistent_list.h"

// A join never makes a piece longer than this many characters.
inline constexpr std::int32_t JoinCharLimit = 1024;
// A join keeps the line breaks of the joined piece to this many, as a rule (the rule for a text
// that joins the prefix of a cut piece compares the index of the prefix's last break, so it can
// make 33 entries).
inline constexpr std::int32_t JoinBreakLimit = 32;

struct GapBuffer {
  std::int32_t cursor = 0;                 // characters in all pieces before the gap
  std::int32_t lineCount = 0;              // entries in the arrays of all pieces before the gap
  PersistentList<Text> leftTexts;          // first: the piece that ends at the gap
  PersistentList<LineBreaks> leftBreaks;   // the arrays of leftTexts, element for element
  PersistentList<Text> rightTexts;         // first: the piece that starts at the gap
  PersistentList<LineBreaks> rightBreaks;  // the arrays of rightTexts, element for element
};

// A list cell is its count, the next cell and one handle: pushing a piece costs two such cells.
static_assert(sizeof(ListCell<Text>) == 24 && sizeof(ListCell<LineBreaks>) == 24);

// The empty buffer: cursor 0, lineCount 0, no pieces.
[[nodiscard]] inline GapBuffer emptyGapBuffer() noexcept { return GapBuffer(); }
