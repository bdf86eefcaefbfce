// The walk of the gap towards a position away from it, one function for both directions.
//
// For as long as the position lies beyond S, the piece next to the gap on the position's side,
// S passes the gap: it changes sides, joining the piece it meets there where the join test
// allows (the piece before the gap first: H + S moving right, S + R moving left), pushed
// otherwise. The walk places the text itself where the position turns out to be S's far edge,
// or beyond the whole text.
#pragma once

#include <cstdint>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_side.h"
#include "gap/join_and_cut_rules.h"
#include "gap/placement.h"

namespace gap_detail {

// S, the first piece of the side the gap walks over, passes the gap onto the other side.
template <GapSide Side, class Probe>
[[gnu::always_inline]] inline void passPiece(GapBuffer& buffer, Probe probe) {
  TextList& fromTexts = buffer.*Side.from.texts;
  BreaksList& fromBreaks = buffer.*Side.from.breaks;
  TextList& toTexts = buffer.*Side.to.texts;
  BreaksList& toBreaks = buffer.*Side.to.breaks;
  if (!toTexts.empty()) {
    // The piece before the gap comes first in the join.
    const Text& aText = Side.sBeforeGap ? fromTexts.first() : toTexts.first();
    const LineBreaks& aBreaks = Side.sBeforeGap ? fromBreaks.first() : toBreaks.first();
    const Text& bText = Side.sBeforeGap ? toTexts.first() : fromTexts.first();
    const LineBreaks& bBreaks = Side.sBeforeGap ? toBreaks.first() : fromBreaks.first();
    if (passesJoinTest(aText, aBreaks, bText, bBreaks)) {
      probe.path(Side.passJoin);
      NewPiece joined = joinPieces(aText, aBreaks, bText, bBreaks, probe);
      fromTexts.dropFirst();
      fromBreaks.dropFirst();
      putFirst(toTexts, toBreaks, std::move(joined), true);
      return;
    }
  }
  probe.path(Side.passPush);
  toTexts.pushFront(fromTexts.takeFirst());
  toBreaks.pushFront(fromBreaks.takeFirst());
}

// Walks the gap towards `position`, which lies on `Side`'s side of it. Returns true, with
// `cursor` and `lineCount` those of the gap where it stopped, when the position lies strictly
// inside S, which the caller then cuts; false when the walk has placed the text. Out of line:
// most insertions fall inside the piece next to the gap, and the dispatch in front of them
// stays small.
template <GapSide Side, class Probe>
[[nodiscard, gnu::noinline]] bool walkGap(GapBuffer& buffer, std::int32_t position,
                                          const Text& text, const LineBreaks& textBreaks,
                                          Probe probe) {
  const TextList& fromTexts = buffer.*Side.from.texts;
  const BreaksList& fromBreaks = buffer.*Side.from.breaks;
  std::int32_t edge;  // of S, away from the gap
  for (;;) {
    if (fromTexts.empty()) {
      placeOutside<Side>(buffer, text, textBreaks, probe);
      return false;
    }
    edge = Side.farEdge(buffer.cursor, fromTexts.first().length());
    if (!Side.beyond(position, edge)) break;
    // The buffer's counts follow each piece that passes, so that a failure later in the walk
    // leaves them those of its lists.
    const std::int32_t lineCount =
        Side.lineCountAfterPass(buffer.lineCount, fromBreaks.first().count());
    passPiece<Side>(buffer, probe);
    buffer.cursor = edge;
    buffer.lineCount = lineCount;
  }
  if (position != edge) return true;
  placeAtFarEdge<Side>(buffer, text, textBreaks, probe);
  return false;
}

}  // namespace gap_detail
