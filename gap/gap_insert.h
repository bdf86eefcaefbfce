// `insert`: one text into a `GapBuffer` at a character position.
//
// At the gap only the piece before the gap is touched (placement.h). Elsewhere the gap walks
// piece by piece towards the position (gap_walk.h), every piece it passes changing sides and
// joining its new neighbour where the join test allows, until the position is a piece boundary
// or lies strictly inside a piece; that piece is then cut and the text placed by the first of
// four rules that fits (join_and_cut_rules.h, placement.h). Moving right and moving left are the
// same code, instantiated for each side of the gap (gap_side.h).
//
// The probe (see gap_probe.h) is the last argument, passed by value; without one no counter is
// compiled in.
#pragma once

#include <cstdint>
#include <utility>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "gap/gap_side.h"
#include "gap/gap_walk.h"
#include "gap/placement.h"

namespace gap_detail {

// The position lies on `Side`'s side of the gap: strictly inside S at once, or after a walk.
template <GapSide Side, class Probe>
[[gnu::always_inline]] inline void insertAwayFromGap(GapBuffer& buffer, std::int32_t position,
                                                     const Text& text,
                                                     const LineBreaks& textBreaks, Probe probe) {
  if (insideFirst<Side>(buffer, position))
    placeInsideFirst<Side>(buffer, position, text, textBreaks, probe);
  else
    walkGapAndPlace<Side>(buffer, position, text, textBreaks, probe);
}

}  // namespace gap_detail

// Turns `buffer` into insert(buffer, position, text, textBreaks) in place, the counters of every
// path and assembly going to `probe`: the cells, texts and arrays that only the old buffer held
// and the new one no longer needs are freed by the time it returns (a walk keeps those it has
// passed until the insertion is done, to undo it on a failure), and every reference the new
// buffer keeps is handed over from the old one instead of being counted up and down again.
// Shared storage (a cell that another buffer also holds) stays as it is. `text` and
// `textBreaks` must be held by someone besides `buffer`.
template <GapProbe Probe = NoGapProbe>
void insertInPlace(GapBuffer& buffer, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks, Probe probe = {}) {
  using namespace gap_detail;
  if (position > buffer.cursor)
    insertAwayFromGap<MovingRight>(buffer, position, text, textBreaks, probe);
  else if (position < buffer.cursor)
    insertAwayFromGap<MovingLeft>(buffer, position, text, textBreaks, probe);
  else
    insertAtGap(buffer, text, textBreaks, probe);
}

// `text` into `buffer` at `position`. Requires text non-empty and textBreaks =
// lineBreaksOf(text). A position below 0 puts the text at the start, one beyond the end
// appends it. The argument buffer stays unchanged: the result starts as a second owner of all
// of it, so that making it in place frees nothing and shares every untouched cell, text and
// array.
template <GapProbe Probe = NoGapProbe>
[[nodiscard]] GapBuffer insert(const GapBuffer& buffer, std::int32_t position, const Text& text,
                               const LineBreaks& textBreaks, Probe probe = {}) {
  GapBuffer result = buffer;
  insertInPlace(result, position, text, textBreaks, probe);
  return result;
}

// `insert` of a buffer handed over (`buffer = insert(std::move(buffer), ...)`, as the programs
// do): the buffer itself is turned into its successor, in place, and moved out as the result.
template <GapProbe Probe = NoGapProbe>
[[nodiscard]] GapBuffer insert(GapBuffer&& buffer, std::int32_t position, const Text& text,
                               const LineBreaks& textBreaks, Probe probe = {}) {
  insertInPlace(buffer, position, text, textBreaks, probe);
  return std::move(buffer);
}
