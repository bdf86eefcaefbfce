// The walk of the gap towards a position away from it, one function for both directions.
//
// For as long as the position lies beyond S, the piece next to the gap on the position's side,
// S passes the gap: it changes sides, joining the piece it meets there where the join test
// allows (the piece before the gap first: H + S moving right, S + R moving left), pushed
// otherwise. The walk places the text itself where the position turns out to be S's far edge,
// or beyond the whole text.
#pragma once

#include <cstdint>
#include <utility>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_side.h"
#include "gap/join_and_cut_rules.h"
#include "gap/placement.h"
#include "gap/walk_undo.h"

namespace gap_detail {

// The two pieces that meet when S passes the gap, the one before the gap first (H + S moving
// right, S + R moving left). Requires a piece on each side.
template <GapSide Side>
[[nodiscard, gnu::always_inline]] inline JoinPair passingPair(const GapBuffer& buffer) {
  return JoinPair::ordered<Side.sBeforeGap>((buffer.*Side.from.texts).first(),
                           (buffer.*Side.from.breaks).first(), (buffer.*Side.to.texts).first(),
                           (buffer.*Side.to.breaks).first());
}

// S, the first piece of the side the gap walks over, passes the gap onto the other side: in
// place where the buffer alone holds the cells it changes (see walk_undo.h), in new cells beside
// the copy that `undo` keeps otherwise.
template <GapSide Side, class Probe>
[[gnu::always_inline]] inline void passPiece(GapBuffer& buffer, WalkUndo<Side>& undo,
                                             Probe probe) {
  TextList& fromTexts = buffer.*Side.from.texts;
  BreaksList& fromBreaks = buffer.*Side.from.breaks;
  TextList& toTexts = buffer.*Side.to.texts;
  BreaksList& toBreaks = buffer.*Side.to.breaks;
  const std::int32_t joinCount =
      toTexts.empty() ? -1 : passingPair<Side>(buffer).joinedCountIfPasses();
  const bool join = joinCount >= 0;
  if (!undo.keepsCopy()) [[likely]] {
    if (fromTexts.holdsFirstAlone() && fromBreaks.holdsFirstAlone()) [[likely]] {
      if (!join) {
        probe.path(Side.passPush);
        undo.pushInPlace(buffer);
        return;
      }
      if (toTexts.holdsFirstAlone() && toBreaks.holdsFirstAlone()) [[likely]] {
        probe.path(Side.passJoin);
        undo.reserveJoin();
        undo.joinInPlace(buffer, passingPair<Side>(buffer).joined(joinCount, probe));
        return;
      }
    }
    undo.keepCopy(buffer);
  }
  if (join) {
    probe.path(Side.passJoin);
    NewPiece joined = passingPair<Side>(buffer).joined(joinCount, probe);
    fromTexts.dropFirst();
    fromBreaks.dropFirst();
    putFirst(toTexts, toBreaks, std::move(joined), true);
    return;
  }
  probe.path(Side.passPush);
  toTexts.pushFront(fromTexts.takeFirst());
  toBreaks.pushFront(fromBreaks.takeFirst());
}

// Walks the gap towards `position`, which lies on `Side`'s side of it. Returns true, with
// `cursor` and `lineCount` those of the gap where it stopped, when the position lies strictly
// inside S, which the caller then cuts; false when the walk has placed the text.
template <GapSide Side, class Probe>
[[nodiscard, gnu::always_inline]] inline bool walkGap(GapBuffer& buffer, std::int32_t position,
                                                      const Text& text,
                                                      const LineBreaks& textBreaks,
                                                      WalkUndo<Side>& undo, Probe probe) {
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
    const std::int32_t lineCount =
        Side.lineCountAfterPass(buffer.lineCount, fromBreaks.first().count());
    passPiece<Side>(buffer, undo, probe);
    buffer.cursor = edge;
    buffer.lineCount = lineCount;
  }
  if (position != edge) return true;
  placeAtFarEdge<Side>(buffer, text, textBreaks, probe);
  return false;
}

// The insertion at a position away from the gap that does not lie strictly inside S: the walk,
// then the text placed where it stops, each step of which leaves the lists whole where it fails.
// A failure anywhere undoes the passes made (`WalkUndo`), so the buffer is as it was. Out of
// line: most insertions fall inside the piece next to the gap, and the dispatch in front of
// them stays small.
template <GapSide Side, class Probe>
[[gnu::noinline]] void walkGapAndPlace(GapBuffer& buffer, std::int32_t position,
                                       const Text& text, const LineBreaks& textBreaks,
                                       Probe probe) {
  WalkUndo<Side> undo(buffer);
  try {
    if (walkGap<Side>(buffer, position, text, textBreaks, undo, probe))
      placeInsideFirst<Side>(buffer, position, text, textBreaks, probe);
  } catch (...) {
    undo.undo(buffer);
    throw;
  }
}

}  // namespace gap_detail
