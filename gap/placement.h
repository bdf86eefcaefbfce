// Where the text and the pieces a rule makes go: at the gap, at the far edge of S (the piece
// next to the gap on the side the gap moves over), at the end the position lies beyond, and into
// S's place when the position is strictly inside S.
//
// Every step tests, computes and raises in the order in which building the new buffer beside
// the old one does, and changes the lists only after everything it needs is computed.
#pragma once

#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/cell_blocks.h"
#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "gap/gap_side.h"
#include "gap/join_and_cut_rules.h"

namespace gap_detail {

// The blocks and checks that `putPrepared` needs to put a piece at the front of one side's
// lists: in place of the first piece there when `replacing`, in front of it otherwise.
template <int Capacity>
void prepareFirst(const TextList& texts, const BreaksList& breaks, bool replacing,
                  CellBlocks<Capacity>& blocks) {
  if (!replacing) {
    blocks.add(2);
    return;
  }
  texts.checkDropFirst();
  breaks.checkDropFirst();
  blocks.add(int{!texts.holdsFirstAlone()} + int{!breaks.holdsFirstAlone()});
}

// The first element of `list` replaced: in its own cell where the list alone holds it, in a new
// cell from `blocks` otherwise (the old one left to the others that hold it).
template <class Element, int Capacity>
void replacePrepared(PersistentList<Element>& list, Element&& element,
                     CellBlocks<Capacity>& blocks) noexcept {
  if (list.holdsFirstAlone()) {
    list.replaceFirstInCell(std::move(element));
    return;
  }
  list.dropFirst();
  list.pushFront(blocks.take(), std::move(element));
}

// The piece put as `prepareFirst` prepared it, which nothing can make fail.
template <int Capacity>
void putPrepared(TextList& texts, BreaksList& breaks, NewPiece&& piece, bool replacing,
                 CellBlocks<Capacity>& blocks) noexcept {
  if (replacing) {
    replacePrepared(texts, std::move(piece.text), blocks);
    replacePrepared(breaks, std::move(piece.breaks), blocks);
  } else {
    texts.pushFront(blocks.take(), std::move(piece.text));
    breaks.pushFront(blocks.take(), std::move(piece.breaks));
  }
}

// `putFirst` where a cell must be made. Out of line: a replay's buffer alone holds the cells at
// its gap, and most insertions replace the piece there.
[[gnu::noinline]] inline void putFirstInNewCells(TextList& texts, BreaksList& breaks,
                                                 NewPiece&& piece, bool replacing) {
  CellBlocks<2> blocks;
  prepareFirst(texts, breaks, replacing, blocks);
  putPrepared(texts, breaks, std::move(piece), replacing, blocks);
}

// A piece at the front of one side's lists: in place of the first piece there when `replacing`,
// in front of it otherwise. Both lists change, or neither does (a failure raises first).
[[gnu::always_inline]] inline void putFirst(TextList& texts, BreaksList& breaks, NewPiece&& piece,
                                           bool replacing) {
  if (replacing && texts.holdsFirstAlone() && breaks.holdsFirstAlone()) [[likely]] {
    texts.replaceFirstInCell(std::move(piece.text));
    breaks.replaceFirstInCell(std::move(piece.breaks));
    return;
  }
  putFirstInNewCells(texts, breaks, std::move(piece), replacing);
}

// The text joined to the first piece of `texts` (the text first when `TextFirst`), when the join
// test allows; returns whether it was.
template <bool TextFirst, class Probe>
[[nodiscard, gnu::always_inline]] inline bool joinTextToFirst(TextList& texts, BreaksList& breaks,
                                                             const Text& text,
                                                             const LineBreaks& textBreaks,
                                                             GapPath joinPath, Probe probe) {
  const JoinPair pair =
      JoinPair::ordered<TextFirst>(text, textBreaks, texts.first(), breaks.first());
  const std::int32_t count = pair.joinedCountIfPasses();
  if (count < 0) return false;
  probe.path(joinPath);
  putFirst(texts, breaks, pair.joined(count, probe), true);
  return true;
}

// The gap's counters once the text has gone in on S's side of the gap, into S or beside it:
// moved by the text where that side is before the gap, unchanged otherwise. Computed before
// the lists change, set after.
template <GapSide Side>
struct CountersWithText {
  std::int32_t cursor = 0;
  std::int32_t lineCount = 0;

  CountersWithText(const GapBuffer& buffer, std::int32_t n, std::int32_t t) {
    if constexpr (Side.sBeforeGap) {
      cursor = checkedAdd(buffer.cursor, n);
      lineCount = checkedAdd(buffer.lineCount, t);
    }
  }
  void setIn(GapBuffer& buffer) const {
    if constexpr (Side.sBeforeGap) {
      buffer.cursor = cursor;
      buffer.lineCount = lineCount;
    }
  }
};

// At the gap: the text joined to the piece before the gap where the join test allows, a new
// piece before the gap otherwise; the gap then lies after the text. Kept out of line: most
// insertions cut the piece next to the gap, and the dispatch in front of them stays small.
template <class Probe>
[[gnu::noinline]] void insertAtGap(GapBuffer& buffer, const Text& text,
                                   const LineBreaks& textBreaks, Probe probe) {
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  if (buffer.leftTexts.empty()) {
    probe.path(GapPath::GapEmpty);
    putFirst(buffer.leftTexts, buffer.leftBreaks, {text, textBreaks}, false);
    buffer.cursor = n;
    buffer.lineCount = t;
    return;
  }
  const std::int32_t cursor = checkedAdd(buffer.cursor, n);
  const std::int32_t lineCount = checkedAdd(buffer.lineCount, t);
  if (!joinTextToFirst<false>(buffer.leftTexts, buffer.leftBreaks, text, textBreaks,
                              GapPath::GapJoin, probe)) {
    probe.path(GapPath::GapNew);
    putFirst(buffer.leftTexts, buffer.leftBreaks, {text, textBreaks}, false);
  }
  buffer.cursor = cursor;
  buffer.lineCount = lineCount;
}

// `piece` behind the first piece of one side's lists: it takes that piece's place, which goes in
// front of it again. Both lists change, or neither does. Out of line: it is rare, and kept out
// of the insertion it is called from.
[[gnu::noinline]] inline void putSecond(TextList& texts, BreaksList& breaks, NewPiece&& piece) {
  NewPiece first{texts.first(), breaks.first()};
  CellBlocks<4> blocks;
  prepareFirst(texts, breaks, true, blocks);
  prepareFirst(texts, breaks, false, blocks);
  putPrepared(texts, breaks, std::move(piece), true, blocks);
  putPrepared(texts, breaks, std::move(first), false, blocks);
}

// The position is the far edge of S (its end moving right, its start moving left): the text
// goes behind S on S's side, joined to it where the join test allows (S + text, or text + S),
// a piece of its own right behind S otherwise. The gap stays on the near side of S.
template <GapSide Side, class Probe>
[[gnu::always_inline]] inline void placeAtFarEdge(GapBuffer& buffer, const Text& text,
                                                  const LineBreaks& textBreaks, Probe probe) {
  TextList& texts = buffer.*Side.from.texts;
  BreaksList& breaks = buffer.*Side.from.breaks;
  const CountersWithText<Side> counters(buffer, text.length(), textBreaks.count());
  if (!joinTextToFirst<Side.sBeforeGap>(texts, breaks, text, textBreaks, Side.farJoin, probe)) {
    probe.path(Side.farNew);
    putSecond(texts, breaks, {text, textBreaks});
  }
  counters.setIn(buffer);
}

// The position lies beyond the whole text on S's side (every piece there has passed the gap):
// the text becomes the only piece on that side, appended at the end or put at the start.
template <GapSide Side, class Probe>
void placeOutside(GapBuffer& buffer, const Text& text, const LineBreaks& textBreaks,
                  Probe probe) {
  probe.path(Side.outside);
  putFirst(buffer.*Side.from.texts, buffer.*Side.from.breaks, {text, textBreaks}, false);
  if constexpr (Side.sBeforeGap) {
    buffer.cursor = text.length();
    buffer.lineCount = textBreaks.count();
  }
}

// Where the gap stands after a cut of S.
enum class GapStands : std::uint8_t {
  BesideS,    // where it stood: the one piece takes S's place on S's side
  AfterText,  // after the text, the pieces ending there before it
  AtCut,      // at the cut: the text went after it, into the suffix
};

// How each cut rule places its pieces. Apart from *one piece*, the piece ending at the cut
// (prefix, or prefix + text) goes before the gap and the one starting there (suffix, or text +
// suffix) after it, each in S's place on S's side and pushed on the other; the text that joins
// neither is pushed before the gap, after the prefix.
struct CutPlacement {
  GapStands gap;
  bool textAlone;  // the text is a piece of its own
  GapPath right;   // the path when S was after the gap
  GapPath left;    // the path when S was before it
};

inline constexpr CutPlacement CutPlacements[CutRuleCount] = {
    /* OnePiece */ {GapStands::BesideS, false, GapPath::RightCutOne, GapPath::LeftCutOne},
    /* TextJoinsPrefix */
    {GapStands::AfterText, false, GapPath::RightCutPrefix, GapPath::LeftCutPrefix},
    /* TextJoinsSuffix */
    {GapStands::AtCut, false, GapPath::RightCutSuffix, GapPath::LeftCutSuffix},
    /* ThreePieces */ {GapStands::AfterText, true, GapPath::RightCutThree, GapPath::LeftCutThree},
};

template <GapSide Side>
[[nodiscard]] constexpr GapPath cutPath(const CutPlacement& placement) {
  return Side.sBeforeGap ? placement.left : placement.right;
}

// The pieces of a cut of S by one of the last three rules put in place, at `position`;
// `breaksBeforeS` counts the line breaks before S.
template <GapSide Side, class Probe>
void placeCutPieces(GapBuffer& buffer, CutPieces& cut, std::int32_t position,
                    std::int32_t breaksBeforeS, const Text& text, const LineBreaks& textBreaks,
                    Probe probe) {
  const CutPlacement& placement = CutPlacements[static_cast<int>(cut.rule)];
  probe.path(cutPath<Side>(placement));
  const bool afterText = placement.gap == GapStands::AfterText;
  const std::int32_t cursor = afterText ? checkedAdd(position, text.length()) : position;
  const std::int32_t lineCount =
      afterText ? checkedAdd(breaksBeforeS, checkedAdd(cut.prefixBreakCount, textBreaks.count()))
                : checkedAdd(breaksBeforeS, cut.prefixBreakCount);
  // Every cell is allocated, and the text copied, before any list changes.
  NewPiece alone = placement.textAlone ? NewPiece{text, textBreaks} : NewPiece{};
  CellBlocks<6> blocks;
  prepareFirst(buffer.leftTexts, buffer.leftBreaks, Side.sBeforeGap, blocks);
  if (placement.textAlone) prepareFirst(buffer.leftTexts, buffer.leftBreaks, false, blocks);
  prepareFirst(buffer.rightTexts, buffer.rightBreaks, !Side.sBeforeGap, blocks);
  putPrepared(buffer.leftTexts, buffer.leftBreaks, std::move(cut.before), Side.sBeforeGap, blocks);
  if (placement.textAlone)
    putPrepared(buffer.leftTexts, buffer.leftBreaks, std::move(alone), false, blocks);
  putPrepared(buffer.rightTexts, buffer.rightBreaks, std::move(cut.after), !Side.sBeforeGap,
              blocks);
  buffer.cursor = cursor;
  buffer.lineCount = lineCount;
}

// S cut at f (1 <= f <= len(S) - 1) when the *one piece* test has failed, and its pieces
// placed. Out of line: it is rare.
template <GapSide Side, class Probe>
[[gnu::noinline]] void cutApartAndPlace(GapBuffer& buffer, std::int32_t position, std::int32_t f,
                                        const Text& text, const LineBreaks& textBreaks,
                                        Probe probe) {
  const LineBreaks& sBreaks = (buffer.*Side.from.breaks).first();
  CutPieces cut =
      cutPieceApart((buffer.*Side.from.texts).first(), sBreaks, f, text, textBreaks, probe);
  // Moving left, lineCount includes the breaks of S. (Both counts are non-negative, so their
  // difference cannot leave 32 bits.)
  const std::int32_t breaksBeforeS =
      Side.sBeforeGap ? buffer.lineCount - sBreaks.count() : buffer.lineCount;
  placeCutPieces<Side>(buffer, cut, position, breaksBeforeS, text, textBreaks, probe);
}

// The position lies strictly inside S: one piece takes S's place where its test passes, and the
// gap stays where it stood; otherwise S is cut apart.
template <GapSide Side, class Probe>
[[gnu::always_inline]] inline void placeInsideFirst(GapBuffer& buffer, std::int32_t position,
                                                    const Text& text,
                                                    const LineBreaks& textBreaks, Probe probe) {
  TextList& texts = buffer.*Side.from.texts;
  BreaksList& breaks = buffer.*Side.from.breaks;
  const Text& sText = texts.first();
  const LineBreaks& sBreaks = breaks.first();
  // S starts at the gap moving right and ends there moving left.
  const std::int32_t sStart = Side.sBeforeGap ? buffer.cursor - sText.length() : buffer.cursor;
  const std::int32_t f = position - sStart;
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  const std::int32_t count = onePieceCount(sText, sBreaks, text, textBreaks);
  if (count < 0) [[unlikely]] {
    cutApartAndPlace<Side>(buffer, position, f, text, textBreaks, probe);
    return;
  }
  probe.path(cutPath<Side>(CutPlacements[static_cast<int>(CutRule::OnePiece)]));
  // Handed over, the piece is edited in its own blocks where the buffer alone holds it.
  if (const OnePieceInPlace inPlace = openOnePieceInPlace(texts, breaks, n, t)) [[likely]] {
    // The counters are set last before the edit, which cannot fail.
    putOnePieceInPlace(inPlace, sText, sBreaks, f, text, textBreaks, count, probe,
                       [&] { CountersWithText<Side>(buffer, n, t).setIn(buffer); });
    return;
  }
  NewPiece joined = makeOnePiece(sText, sBreaks, f, text, textBreaks, count, probe);
  const CountersWithText<Side> counters(buffer, n, t);
  putFirst(texts, breaks, std::move(joined), true);
  counters.setIn(buffer);
}

// Whether the position lies strictly inside S, the piece next to the gap on the side of the
// position: the test the walk makes of S (neither beyond its far edge nor on it), made first so
// that most insertions never enter the walk, and written as a difference, which needs no
// checked addition. (The cursor is never less than the length of the piece before the gap, and
// the differences stay within 32 bits.)
template <GapSide Side>
[[nodiscard]] bool insideFirst(const GapBuffer& buffer, std::int32_t position) {
  const TextList& texts = buffer.*Side.from.texts;
  if (texts.empty()) return false;
  if constexpr (Side.sBeforeGap)
    return position > buffer.cursor - texts.first().length();
  else
    return position - buffer.cursor < texts.first().length();
}

}  // namespace gap_detail
