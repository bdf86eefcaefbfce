// `insert`: one text into a `GapBuffer` at a character position.
//
// At the gap only the piece before the gap is touched. Elsewhere the gap walks piece by piece
// towards the position, every piece it passes changing sides (and joining its new neighbour
// where the join test allows), until the position is a piece boundary or lies strictly inside a
// piece; that piece is then cut and the text placed by the first of four rules that fits.
//
// The argument buffer is never changed. The walk reads the side the gap moves into as owned
// lists (it pushes onto them) and the side it comes from through borrowed views (it only pops
// from it); the result shares every untouched cell, text and array of the argument.
//
// The probe (see gap_probe.h) is a template parameter; `insert` uses the empty one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "common/text_join.h"
#include "gap/assemble_breaks.h"
#include "gap/break_recipe.h"
#include "gap/break_runs.h"
#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "gap/splice_chars.h"
#include "gap/splice_text.h"
#include "gap/split_index.h"

namespace gap_detail {

using TextList = PersistentList<Text>;
using BreaksList = PersistentList<LineBreaks>;

// The join test for a piece A followed by a piece B. A piece's array never has more entries
// than its text has characters, so when the character sum fits, so does the break sum.
[[nodiscard]] inline bool passesJoinTest(const Text& aText, const LineBreaks& aBreaks,
                                         const Text& bText, const LineBreaks& bBreaks) {
  return checkedAdd(aText.length(), bText.length()) <= JoinCharLimit &&
         checkedAdd(aBreaks.count(), bBreaks.count()) <= JoinBreakLimit;
}

// The array of piece A followed by piece B, whose text A's length `s` shifts B's entries by.
template <class Probe>
[[nodiscard]] inline LineBreaks concatBreaks(Probe& probe, std::int32_t count,
                                             const LineBreaks& a, const LineBreaks& b,
                                             std::int32_t s) {
  probe.assembly(BreakRecipeKind::Concat, count);
  return assembleConcat(count, a, b, s);
}

template <class Probe>
[[nodiscard]] LineBreaks assemble(Probe& probe, std::int32_t count, const BreakRecipe& recipe) {
  probe.assembly(recipe.kind, count);
  return assembleBreaks(count, recipe);
}

// The array of the prefix of a cut: the first p entries, shared whole when that is all of them.
[[nodiscard]] inline LineBreaks prefixBreaks(const LineBreaks& breaks, std::int32_t p) {
  if (p == breaks.count()) return breaks;
  if (p == 0) return LineBreaks();
  checkIndex(p - 1, breaks.count());
  return LineBreaks::copyOf(breaks.entries().first(static_cast<std::size_t>(p)));
}

// The rules of a cut after *one piece*, which the callers handle themselves: it makes a single
// piece, built straight into its place.
enum class CutRule : std::uint8_t { TextJoinsPrefix, TextJoinsSuffix, ThreePieces };

// The two pieces a cut by one of those rules makes, before they are placed: `before` is the
// piece ending at the cut (the prefix, or prefix + text) and `after` the one starting there (the
// suffix, or text + suffix). For *three pieces* the text goes between them as the new piece.
struct CutPieces {
  CutRule rule;
  std::int32_t prefixBreakCount;  // p: the line breaks of the prefix
  Text before;
  LineBreaks beforeBreaks;
  Text after;
  LineBreaks afterBreaks;
};

// Where the gap stands after a cut by `cut.rule` at `position`: right after the text when it
// joined the prefix or became a piece of its own, at the cut when it joined the suffix.
// `breaksBeforeS` counts the line breaks before the piece that was cut. The path goes to
// `probe`: `prefixPath` is that of the first rule, and the other two follow it in `GapPath` in
// the order of `CutRule`.
struct GapPlace {
  std::int32_t cursor;
  std::int32_t lineCount;
};

template <class Probe>
[[nodiscard]] inline GapPlace placeAfterCut(const CutPieces& cut, std::int32_t position,
                                            std::int32_t n, std::int32_t t,
                                            std::int32_t breaksBeforeS, GapPath prefixPath,
                                            Probe& probe) {
  static_assert(static_cast<int>(GapPath::RightCutThree) ==
                    static_cast<int>(GapPath::RightCutPrefix) + 2 &&
                static_cast<int>(GapPath::LeftCutThree) ==
                    static_cast<int>(GapPath::LeftCutPrefix) + 2 &&
                static_cast<int>(CutRule::ThreePieces) == 2);
  probe.path(static_cast<GapPath>(static_cast<int>(prefixPath) + static_cast<int>(cut.rule)));
  if (cut.rule == CutRule::TextJoinsSuffix)
    return {position, checkedAdd(breaksBeforeS, cut.prefixBreakCount)};
  return {checkedAdd(position, n), checkedAdd(breaksBeforeS, checkedAdd(cut.prefixBreakCount, t))};
}

// The *one piece* test for S and the inserted text: the count len(S.breaks) + t of the piece it
// would make, or -1 when the test fails.
[[nodiscard]] inline std::int32_t onePieceCount(const Text& sText, const LineBreaks& sBreaks,
                                                std::int32_t n, std::int32_t t) {
  if (checkedAdd(sText.length(), n) > JoinCharLimit) return -1;
  const std::int32_t count = checkedAdd(sBreaks.count(), t);
  return count <= JoinBreakLimit ? count : -1;
}

// The piece the *one piece* cut of S at f (1 <= f <= len(S) - 1) makes for the text, which
// passed the test with `count` = len(S.breaks) + t; the test also bounds its length by
// JoinCharLimit.
struct OnePiece {
  Text text;
  LineBreaks breaks;
};

template <class Probe>
[[nodiscard, gnu::always_inline]] inline OnePiece makeOnePiece(const Text& sText,
                                                               const LineBreaks& sBreaks,
                                                               std::int32_t f, const Text& text,
                                                               const LineBreaks& textBreaks,
                                                               std::int32_t count, Probe& probe) {
  const std::int32_t n = text.length();
  if (sBreaks.count() == 0) [[unlikely]] {
    Text joined = spliceTextInside(sText, f, text);
    probe.assembly(BreakRecipeKind::ShiftUp, textBreaks.count());
    return {std::move(joined), assembleShiftUp(textBreaks.count(), textBreaks, f)};
  }
  if (textBreaks.count() > 0) [[unlikely]] {
    Text joined = spliceTextInside(sText, f, text);
    probe.assembly(BreakRecipeKind::Splice, count);
    return {std::move(joined), assembleSpliceInside(count, sBreaks, textBreaks, f, n)};
  }
  // Nearly every typed character: nothing goes between the parts of S's array, whose entries from
  // the cut on move by n. Every copy is made by one call, the array's with the characters'.
  const auto head = static_cast<std::size_t>(f);
  char* chars;
  Text joined = Text::allocate(sText.length() + n, chars);
  probe.assembly(BreakRecipeKind::Splice, count);
  // Only entries from the cut on move, but an entry that would leave 32 bits exceeds max - n >=
  // f, so it is one that moves: the test of the whole array is exact.
  checkNonNegativeShift(sBreaks.data(), count, n);
  std::int32_t* entries;
  LineBreaks joinedBreaks = LineBreaks::allocate(count, entries);
  spliceCharsAndEntries(chars, sText.data(), head, static_cast<std::size_t>(sText.length()) - head,
                        text.data(), static_cast<std::size_t>(n), entries, sBreaks.data(),
                        static_cast<std::size_t>(count));
  return {std::move(joined), std::move(joinedBreaks)};
}

// Cuts S at f (1 <= f <= len(S) - 1) when the *one piece* test has failed, and puts the text
// there by the first of the other three rules whose test passes.
template <class Probe>
[[nodiscard, gnu::noinline]] CutPieces cutPieceApart(const Text& sText, const LineBreaks& sBreaks,
                                                    std::int32_t f, const Text& text,
                                                    const LineBreaks& textBreaks, Probe& probe) {
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  const std::int32_t sCount = sBreaks.count();
  const std::int32_t suffixLength = checkedSub(sText.length(), f);
  const std::int32_t k = splitIndex(sBreaks, f);
  const std::int32_t p = checkedAdd(k, 1);
  // The line-break sides of the next two tests compare k, the index of the prefix's last break,
  // not the count p: prefix + text can reach 33 entries, text + suffix at most 31.
  if (checkedAdd(f, n) <= JoinCharLimit && checkedAdd(k, t) <= JoinBreakLimit) {
    Text headText = joinTextList({TextRun::slice(sText, 0, f), TextRun::whole(text)});
    LineBreaks headBreaks = k >= 0 ? assemble(probe, checkedAdd(p, t),
                                              BreakRecipe::concatHead(k, sBreaks, textBreaks, f))
                                   : assemble(probe, t, BreakRecipe::shiftUp(textBreaks, f));
    Text suffix = sliceText(sText, f, suffixLength);
    LineBreaks suffixBreaks =
        k >= 0 ? assemble(probe, checkedSub(sCount, p), BreakRecipe::tailAfter(k, sBreaks, f))
               : assemble(probe, sCount, BreakRecipe::shiftDown(sBreaks, f));
    return {CutRule::TextJoinsPrefix, p,
            std::move(headText),      std::move(headBreaks),
            std::move(suffix),        std::move(suffixBreaks)};
  }
  if (checkedAdd(n, suffixLength) <= JoinCharLimit &&
      checkedAdd(checkedSub(sCount, k), t) <= JoinBreakLimit) {
    Text tailText = joinTextList({TextRun::whole(text), TextRun::slice(sText, f, suffixLength)});
    LineBreaks tailBreaks = assemble(probe, checkedSub(checkedAdd(t, sCount), p),
                                     BreakRecipe::concatTail(textBreaks, sBreaks, p, f, n));
    return {CutRule::TextJoinsSuffix, p,
            sliceText(sText, 0, f),   prefixBreaks(sBreaks, p),
            std::move(tailText),      std::move(tailBreaks)};
  }
  LineBreaks suffixBreaks =
      assemble(probe, checkedSub(sCount, p), BreakRecipe::tailFrom(sBreaks, p, f));
  return {CutRule::ThreePieces,
          p,
          sliceText(sText, 0, f),
          prefixBreaks(sBreaks, p),
          sliceText(sText, f, suffixLength),
          std::move(suffixBreaks)};
}

// The steps below turn `buffer` into its successor in place (see `insertInPlace`). They test,
// compute and raise in the order in which building the new buffer beside the old one does, and
// change the lists only after everything a step needs is computed.

// The text joined to S, the first piece of `texts` (the text before S when `textFirst`, after it
// otherwise), when the join test allows; returns whether it was.
template <class Probe>
[[nodiscard, gnu::always_inline]] inline bool joinTextToFirst(TextList& texts, BreaksList& breaks,
                                                             const Text& text,
                                                             const LineBreaks& textBreaks,
                                                             bool textFirst, GapPath joinPath,
                                                             Probe& probe) {
  const Text& sText = texts.first();
  const LineBreaks& sBreaks = breaks.first();
  const Text& aText = textFirst ? text : sText;
  const LineBreaks& aBreaks = textFirst ? textBreaks : sBreaks;
  const Text& bText = textFirst ? sText : text;
  const LineBreaks& bBreaks = textFirst ? sBreaks : textBreaks;
  if (!passesJoinTest(aText, aBreaks, bText, bBreaks)) return false;
  probe.path(joinPath);
  LineBreaks joinedBreaks = concatBreaks(probe, checkedAdd(aBreaks.count(), bBreaks.count()),
                                         aBreaks, bBreaks, aText.length());
  Text joined = joinTexts(aText, bText);
  texts.replaceFirst(std::move(joined));
  breaks.replaceFirst(std::move(joinedBreaks));
  return true;
}

// The text next to S, the first piece of `texts`, on the side away from the gap: joined to S
// where the join test allows, otherwise a piece of its own right behind S.
template <class Probe>
[[gnu::always_inline]] inline void placeBehindFirst(TextList& texts, BreaksList& breaks,
                                                    const Text& text, const LineBreaks& textBreaks,
                                                    bool textFirst, GapPath joinPath,
                                                    GapPath newPath, Probe& probe) {
  if (joinTextToFirst(texts, breaks, text, textBreaks, textFirst, joinPath, probe)) return;
  probe.path(newPath);
  Text s = texts.takeFirst();
  LineBreaks sTaken = breaks.takeFirst();
  texts.pushFront(text);
  texts.pushFront(std::move(s));
  breaks.pushFront(textBreaks);
  breaks.pushFront(std::move(sTaken));
}

// S, the first piece of `fromTexts`, passes the gap onto the other side: joined to the first
// piece there where the join test allows (S before it when `sFirst`, after it otherwise),
// pushed in front of it otherwise.
template <class Probe>
[[gnu::always_inline]] inline void passPiece(TextList& fromTexts, BreaksList& fromBreaks,
                                             TextList& toTexts, BreaksList& toBreaks, bool sFirst,
                                             GapPath joinPath, GapPath pushPath, Probe& probe) {
  if (!toTexts.empty()) {
    const Text& sText = fromTexts.first();
    const LineBreaks& sBreaks = fromBreaks.first();
    const Text& aText = sFirst ? sText : toTexts.first();
    const LineBreaks& aBreaks = sFirst ? sBreaks : toBreaks.first();
    const Text& bText = sFirst ? toTexts.first() : sText;
    const LineBreaks& bBreaks = sFirst ? toBreaks.first() : sBreaks;
    if (passesJoinTest(aText, aBreaks, bText, bBreaks)) {
      probe.path(joinPath);
      Text joined = joinTexts(aText, bText);
      LineBreaks joinedBreaks = concatBreaks(probe, checkedAdd(aBreaks.count(), bBreaks.count()),
                                             aBreaks, bBreaks, aText.length());
      fromTexts.dropFirst();
      fromBreaks.dropFirst();
      toTexts.replaceFirst(std::move(joined));
      toBreaks.replaceFirst(std::move(joinedBreaks));
      return;
    }
  }
  probe.path(pushPath);
  toTexts.pushFront(fromTexts.takeFirst());
  toBreaks.pushFront(fromBreaks.takeFirst());
}

// Kept out of line: most insertions cut the piece next to the gap, and the dispatch in front of
// them stays small.
template <class Probe>
[[gnu::noinline]] void insertAtGap(GapBuffer& buffer, const Text& text,
                                   const LineBreaks& textBreaks, Probe& probe) {
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  if (buffer.leftTexts.empty()) {
    probe.path(GapPath::GapEmpty);
    buffer.cursor = n;
    buffer.lineCount = t;
    buffer.leftTexts.pushFront(text);
    buffer.leftBreaks.pushFront(textBreaks);
    return;
  }
  const std::int32_t cursor = checkedAdd(buffer.cursor, n);
  const std::int32_t lineCount = checkedAdd(buffer.lineCount, t);
  if (!joinTextToFirst(buffer.leftTexts, buffer.leftBreaks, text, textBreaks, false,
                       GapPath::GapJoin, probe)) {
    probe.path(GapPath::GapNew);
    buffer.leftTexts.pushFront(text);
    buffer.leftBreaks.pushFront(textBreaks);
  }
  buffer.cursor = cursor;
  buffer.lineCount = lineCount;
}

// The walks below move the gap towards the position, piece by piece, for as long as the position
// lies beyond the piece next to the gap on that side; each piece passed changes sides. A walk
// places the text itself where the position turns out to be the far boundary of a piece, or
// beyond the whole text, and returns false; it returns true, with `cursor` and `lineCount` those
// of the gap where it stopped, when the position lies strictly inside S, the piece next to the
// gap, which the caller then cuts. Out of line: most insertions fall inside the piece next to the
// gap, and the dispatch in front of them stays small.

template <class Probe>
[[nodiscard, gnu::noinline]] bool walkGapRight(GapBuffer& buffer, std::int32_t position,
                                               const Text& text, const LineBreaks& textBreaks,
                                               Probe& probe) {
  TextList& leftTexts = buffer.leftTexts;
  BreaksList& leftBreaks = buffer.leftBreaks;
  TextList& rightTexts = buffer.rightTexts;
  BreaksList& rightBreaks = buffer.rightBreaks;
  std::int32_t end;  // of S, the piece after the gap
  for (;;) {
    if (rightTexts.empty()) {
      // Past the last piece: the text is appended at the end of the whole text.
      probe.path(GapPath::RightBeyondEnd);
      rightTexts.pushFront(text);
      rightBreaks.pushFront(textBreaks);
      return false;
    }
    end = checkedAdd(buffer.cursor, rightTexts.first().length());
    if (end >= position) break;
    // S passes the gap, joining the piece before the gap where the join test allows. The
    // buffer's counts follow each piece that passes, so that a failure later in the walk leaves
    // them those of its lists.
    const std::int32_t lineCount = checkedAdd(buffer.lineCount, rightBreaks.first().count());
    passPiece(rightTexts, rightBreaks, leftTexts, leftBreaks, false, GapPath::RightPassJoin,
              GapPath::RightPassPush, probe);
    buffer.cursor = end;
    buffer.lineCount = lineCount;
  }
  if (end > position) return true;
  // The position is the end of S: the text goes right after it; the gap stays before S.
  placeBehindFirst(rightTexts, rightBreaks, text, textBreaks, false, GapPath::RightEndJoin,
                   GapPath::RightEndNew, probe);
  return false;
}

template <class Probe>
[[nodiscard, gnu::noinline]] bool walkGapLeft(GapBuffer& buffer, std::int32_t position,
                                              const Text& text, const LineBreaks& textBreaks,
                                              Probe& probe) {
  TextList& leftTexts = buffer.leftTexts;
  BreaksList& leftBreaks = buffer.leftBreaks;
  TextList& rightTexts = buffer.rightTexts;
  BreaksList& rightBreaks = buffer.rightBreaks;
  std::int32_t start;  // of S, the piece before the gap
  for (;;) {
    if (leftTexts.empty()) {
      // Before the first piece: the text is put at the start of the whole text.
      probe.path(GapPath::LeftBeforeStart);
      leftTexts.pushFront(text);
      leftBreaks.pushFront(textBreaks);
      buffer.cursor = text.length();
      buffer.lineCount = textBreaks.count();
      return false;
    }
    start = checkedSub(buffer.cursor, leftTexts.first().length());
    if (position >= start) break;
    // S passes the gap, joining the piece after the gap where the join test allows; the
    // buffer's counts follow each piece that passes, as moving right.
    const std::int32_t lineCount = checkedSub(buffer.lineCount, leftBreaks.first().count());
    passPiece(leftTexts, leftBreaks, rightTexts, rightBreaks, true, GapPath::LeftPassJoin,
              GapPath::LeftPassPush, probe);
    buffer.cursor = start;
    buffer.lineCount = lineCount;
  }
  if (position > start) return true;
  // The position is the start of S: the text goes right before it; the gap stays after S.
  const std::int32_t cursor = checkedAdd(buffer.cursor, text.length());
  const std::int32_t lineCount = checkedAdd(buffer.lineCount, textBreaks.count());
  placeBehindFirst(leftTexts, leftBreaks, text, textBreaks, true, GapPath::LeftStartJoin,
                   GapPath::LeftStartNew, probe);
  buffer.cursor = cursor;
  buffer.lineCount = lineCount;
  return false;
}

// The cuts of S when the *one piece* test has failed, S being the piece after the gap (the
// first) or before it (the second), at f (1 <= f <= len(S) - 1). Out of line: they are rare.

// A piece at the front of one side of the gap: in place of the first piece there when
// `replacing`, in front of it otherwise.
inline void putFirst(TextList& texts, BreaksList& breaks, Text&& text, LineBreaks&& textBreaks,
                     bool replacing) {
  if (replacing) {
    texts.replaceFirst(std::move(text));
    breaks.replaceFirst(std::move(textBreaks));
  } else {
    texts.pushFront(std::move(text));
    breaks.pushFront(std::move(textBreaks));
  }
}

// The pieces of a cut of S put in place, S being the first piece after the gap (`sAfterGap`) or
// before it: the piece ending at the cut goes before the gap (the new piece after it, for three
// pieces), in S's place when S was before the gap; the piece starting at the cut goes after it,
// in S's place when S was after the gap.
inline void placeCutPieces(GapBuffer& buffer, CutPieces& cut, const Text& text,
                           const LineBreaks& textBreaks, bool sAfterGap, GapPlace place) {
  putFirst(buffer.leftTexts, buffer.leftBreaks, std::move(cut.before),
           std::move(cut.beforeBreaks), !sAfterGap);
  if (cut.rule == CutRule::ThreePieces)
    putFirst(buffer.leftTexts, buffer.leftBreaks, Text(text), LineBreaks(textBreaks), false);
  putFirst(buffer.rightTexts, buffer.rightBreaks, std::move(cut.after),
           std::move(cut.afterBreaks), sAfterGap);
  buffer.cursor = place.cursor;
  buffer.lineCount = place.lineCount;
}

template <class Probe>
[[gnu::noinline]] void cutApartAfterGap(GapBuffer& buffer, std::int32_t position, std::int32_t f,
                                        const Text& text, const LineBreaks& textBreaks,
                                        Probe& probe) {
  CutPieces cut = cutPieceApart(buffer.rightTexts.first(), buffer.rightBreaks.first(), f, text,
                                textBreaks, probe);
  // Moving right, lineCount counts the breaks before S.
  const GapPlace place = placeAfterCut(cut, position, text.length(), textBreaks.count(),
                                       buffer.lineCount, GapPath::RightCutPrefix, probe);
  placeCutPieces(buffer, cut, text, textBreaks, true, place);
}

template <class Probe>
[[gnu::noinline]] void cutApartBeforeGap(GapBuffer& buffer, std::int32_t position, std::int32_t f,
                                         const Text& text, const LineBreaks& textBreaks,
                                         Probe& probe) {
  const LineBreaks& sBreaks = buffer.leftBreaks.first();
  CutPieces cut = cutPieceApart(buffer.leftTexts.first(), sBreaks, f, text, textBreaks, probe);
  // Moving left, lineCount includes the breaks of S; without them it counts those before S.
  // (Both counts are non-negative, so their difference cannot leave 32 bits; the one-piece cut,
  // which keeps S's breaks on the same side, has no need of it.)
  const std::int32_t breaksBeforeS = buffer.lineCount - sBreaks.count();
  const GapPlace place = placeAfterCut(cut, position, text.length(), textBreaks.count(),
                                       breaksBeforeS, GapPath::LeftCutPrefix, probe);
  placeCutPieces(buffer, cut, text, textBreaks, false, place);
}

// The position lies strictly inside S, the piece after the gap, at f (1 <= f <= len(S) - 1):
// one piece replaces S where its test passes, and the gap stays before it.
template <class Probe>
[[gnu::always_inline]] inline void cutAfterGap(GapBuffer& buffer, std::int32_t position,
                                               const Text& text, const LineBreaks& textBreaks,
                                               Probe& probe) {
  const Text& sText = buffer.rightTexts.first();
  const LineBreaks& sBreaks = buffer.rightBreaks.first();
  const std::int32_t f = position - buffer.cursor;
  const std::int32_t n = text.length();
  const std::int32_t count = onePieceCount(sText, sBreaks, n, textBreaks.count());
  if (count < 0) [[unlikely]] {
    cutApartAfterGap(buffer, position, f, text, textBreaks, probe);
    return;
  }
  probe.path(GapPath::RightCutOne);
  OnePiece joined = makeOnePiece(sText, sBreaks, f, text, textBreaks, count, probe);
  buffer.rightTexts.replaceFirst(std::move(joined.text));
  buffer.rightBreaks.replaceFirst(std::move(joined.breaks));
}

// The position lies strictly inside S, the piece before the gap, at f (1 <= f <= len(S) - 1):
// one piece replaces S where its test passes, and the gap stays after it.
template <class Probe>
[[gnu::always_inline]] inline void cutBeforeGap(GapBuffer& buffer, std::int32_t position,
                                                const Text& text, const LineBreaks& textBreaks,
                                                Probe& probe) {
  const Text& sText = buffer.leftTexts.first();
  const LineBreaks& sBreaks = buffer.leftBreaks.first();
  const std::int32_t f = position - (buffer.cursor - sText.length());
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  const std::int32_t count = onePieceCount(sText, sBreaks, n, t);
  if (count < 0) [[unlikely]] {
    cutApartBeforeGap(buffer, position, f, text, textBreaks, probe);
    return;
  }
  probe.path(GapPath::LeftCutOne);
  OnePiece joined = makeOnePiece(sText, sBreaks, f, text, textBreaks, count, probe);
  const std::int32_t cursor = checkedAdd(buffer.cursor, n);
  const std::int32_t lineCount = checkedAdd(buffer.lineCount, t);
  buffer.leftTexts.replaceFirst(std::move(joined.text));
  buffer.leftBreaks.replaceFirst(std::move(joined.breaks));
  buffer.cursor = cursor;
  buffer.lineCount = lineCount;
}

// Whether the position, beyond the gap, lies strictly inside the piece after it; and, before
// the gap, strictly inside the piece before it. (The cursor is never less than the length of
// the piece before the gap, and the differences stay within 32 bits.)
[[nodiscard]] inline bool insideFirstAfterGap(const GapBuffer& buffer, std::int32_t position) {
  return !buffer.rightTexts.empty() &&
         position - buffer.cursor < buffer.rightTexts.first().length();
}
[[nodiscard]] inline bool insideFirstBeforeGap(const GapBuffer& buffer, std::int32_t position) {
  return !buffer.leftTexts.empty() &&
         position > buffer.cursor - buffer.leftTexts.first().length();
}

}  // namespace gap_detail

// Turns `buffer` into insert(buffer, position, text, textBreaks) in place, the counters of every
// path and assembly going to `probe`: the cells, texts and arrays that only the old buffer held
// and the new one no longer needs are freed on the way, and every reference the new buffer
// keeps is handed over from the old one instead of being counted up and down again. Shared
// storage (a cell that another buffer also holds) stays as it is. `text` and `textBreaks` must
// be held by someone besides `buffer`.
template <class Probe>
void insertInPlace(GapBuffer& buffer, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks, Probe& probe) {
  using namespace gap_detail;
  if (position > buffer.cursor) {
    if (insideFirstAfterGap(buffer, position) ||
        walkGapRight(buffer, position, text, textBreaks, probe))
      cutAfterGap(buffer, position, text, textBreaks, probe);
  } else if (position < buffer.cursor) {
    if (insideFirstBeforeGap(buffer, position) ||
        walkGapLeft(buffer, position, text, textBreaks, probe))
      cutBeforeGap(buffer, position, text, textBreaks, probe);
  } else {
    insertAtGap(buffer, text, textBreaks, probe);
  }
}

// `text` into `buffer` at `position`, the counters of every path and assembly going to `probe`.
// Requires text non-empty and textBreaks = lineBreaksOf(text). A position below 0 puts the
// text at the start, one beyond the end appends it. The argument buffer stays unchanged: the
// result starts as a second owner of all of it, so that making it in place frees nothing and
// shares every untouched cell, text and array.
template <class Probe>
[[nodiscard]] GapBuffer insertWith(const GapBuffer& buffer, std::int32_t position, const Text& text,
                                   const LineBreaks& textBreaks, Probe& probe) {
  GapBuffer result = buffer;
  insertInPlace(result, position, text, textBreaks, probe);
  return result;
}

// `insertWith` without counters.
[[nodiscard]] inline GapBuffer insert(const GapBuffer& buffer, std::int32_t position,
                                      const Text& text, const LineBreaks& textBreaks) {
  NoGapProbe probe;
  return insertWith(buffer, position, text, textBreaks, probe);
}

// `insert` of a buffer handed over (`buffer = insert(std::move(buffer), ...)`, as the programs
// do): the buffer itself is turned into its successor, in place, and moved out as the result.
[[nodiscard]] inline GapBuffer insert(GapBuffer&& buffer, std::int32_t position, const Text& text,
                                      const LineBreaks& textBreaks) {
  NoGapProbe probe;
  insertInPlace(buffer, position, text, textBreaks, probe);
  return std::move(buffer);
}
