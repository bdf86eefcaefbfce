// Reading a `GapBuffer` back, and checking its invariants: for tests and tools only (the
// programs never read a buffer back).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"

struct GapPiece {
  Text text;
  LineBreaks breaks;
};

// The pieces in text order: those before the gap (last of leftTexts first), then those after it.
[[nodiscard]] std::vector<GapPiece> gapPieces(const GapBuffer& buffer);

// The text held.
[[nodiscard]] std::string gapText(const GapBuffer& buffer);
// The same of the pieces `gapPieces` read off a buffer.
[[nodiscard]] std::string gapText(std::span<const GapPiece> pieces);

[[nodiscard]] std::int64_t piecesBeforeGap(const GapBuffer& buffer);
[[nodiscard]] std::int64_t piecesAfterGap(const GapBuffer& buffer);

// The first broken invariant of gap_buffer.h (1, 2, 3, 5, 6; invariant 4 defines the text
// that `gapText` reads), described with the values found; empty when all hold.
[[nodiscard]] std::string verify(const GapBuffer& buffer);
