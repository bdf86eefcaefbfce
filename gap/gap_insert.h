// `insert`: one text into a `GapBuffer` at a character position; `splitIndex`.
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

#include <cstdint>
#include <utility>

#include "common/checked.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "common/text_join.h"
#include "gap/assemble_breaks.h"
#include "gap/break_recipe.h"
#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "gap/splice_text.h"

// The index of the last entry of `breaks` smaller than `f`, or -1 when there is none: a binary
// search for f - 1, whose exact hit belongs to the prefix (a break on the prefix's last
// character is the prefix's).
[[nodiscard]] inline std::int32_t splitIndex(const LineBreaks& breaks, std::int32_t f) {
  const std::int32_t count = breaks.count();
  if (count == 0) return -1;
  const std::int32_t sought = checkedSub(f, 1);
  const std::int32_t* entries = breaks.data();
  std::int32_t low = 0;
  std::int32_t high = count - 1;
  while (low <= high) {
    // 0 <= low <= mid <= high < count here: the midpoint cannot overflow, the read lies inside
    // the array, and mid - 1 and mid + 1 stay within [-1, count].
    const std::int32_t mid =
        low + static_cast<std::int32_t>(static_cast<std::uint32_t>(high - low) / 2);
#pragma GCC diagnostic push
    // Inlined with the shared empty array, whose count is not visible here, the compiler would
    // warn about a read that the count 0 never lets happen.
#pragma GCC diagnostic ignored "-Warray-bounds"
    const std::int32_t entry = entries[mid];
#pragma GCC diagnostic pop
    if (entry == sought) return mid;
    if (entry > sought)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return high;
}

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

// The *one piece* test for S and the inserted text: the count len(S.breaks) + t of the piece it
// would make, or -1 when the test fails.
[[nodiscard]] inline std::int32_t onePieceCount(const Text& sText, const LineBreaks& sBreaks,
                                                std::int32_t n, std::int32_t t) {
  if (checkedAdd(sText.length(), n) > JoinCharLimit) return -1;
  const std::int32_t count = checkedAdd(sBreaks.count(), t);
  return count <= JoinBreakLimit ? count : -1;
}

// The array of the *one piece* cut of S at f (1 <= f <= len(S) - 1) for the text, which
// passed the test with `count` = len(S.breaks) + t. splitIndex gives -1 <= k < len(S.breaks),
// so with count = len(S.breaks) + t every read of the splice lies inside its source.
template <class Probe>
[[nodiscard]] inline LineBreaks onePieceBreaks(const LineBreaks& sBreaks, std::int32_t f,
                                               const LineBreaks& textBreaks, std::int32_t n,
                                               std::int32_t count, Probe& probe) {
  if (sBreaks.count() > 0) [[likely]] {
    probe.assembly(BreakRecipeKind::Splice, count);
    return assembleSplice(count, splitIndex(sBreaks, f), sBreaks, textBreaks, f, n);
  }
  return assemble(probe, textBreaks.count(), BreakRecipe::shiftUp(textBreaks, f));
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

template <class Probe>
[[nodiscard]] GapBuffer insertAtGap(const GapBuffer& buffer, const Text& text,
                                    const LineBreaks& textBreaks, Probe& probe) {
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  if (buffer.leftTexts.empty()) {
    probe.path(GapPath::GapEmpty);
    return {n,
            t,
            TextList::push(text, TextList()),
            BreaksList::push(textBreaks, BreaksList()),
            buffer.rightTexts,
            buffer.rightBreaks};
  }
  const std::int32_t cursor = checkedAdd(buffer.cursor, n);
  const std::int32_t lineCount = checkedAdd(buffer.lineCount, t);
  const Text& hText = buffer.leftTexts.first();
  const LineBreaks& hBreaks = buffer.leftBreaks.first();
  if (passesJoinTest(hText, hBreaks, text, textBreaks)) {
    probe.path(GapPath::GapJoin);
    LineBreaks joinedBreaks = assemble(probe, checkedAdd(hBreaks.count(), t),
                                       BreakRecipe::concat(hBreaks, textBreaks, hText.length()));
    return {cursor,
            lineCount,
            TextList::push(joinTexts(hText, text), TextList::share(buffer.leftTexts.view().rest())),
            BreaksList::push(std::move(joinedBreaks),
                             BreaksList::share(buffer.leftBreaks.view().rest())),
            buffer.rightTexts,
            buffer.rightBreaks};
  }
  probe.path(GapPath::GapNew);
  return {cursor,
          lineCount,
          TextList::push(text, buffer.leftTexts),
          BreaksList::push(textBreaks, buffer.leftBreaks),
          buffer.rightTexts,
          buffer.rightBreaks};
}

template <class Probe>
[[nodiscard]] GapBuffer moveGapRight(const GapBuffer& buffer, std::int32_t position,
                                     const Text& text, const LineBreaks& textBreaks, Probe& probe) {
  std::int32_t cursor = buffer.cursor;
  std::int32_t lineCount = buffer.lineCount;
  TextList leftTexts = buffer.leftTexts;
  BreaksList leftBreaks = buffer.leftBreaks;
  ListView<Text> rightTexts = buffer.rightTexts.view();
  ListView<LineBreaks> rightBreaks = buffer.rightBreaks.view();
  for (;;) {
    if (rightTexts.empty()) {
      // Past the last piece: the text is appended at the end of the whole text.
      probe.path(GapPath::RightBeyondEnd);
      return {cursor,
              lineCount,
              std::move(leftTexts),
              std::move(leftBreaks),
              TextList::push(text, TextList()),
              BreaksList::push(textBreaks, BreaksList())};
    }
    const Text& sText = rightTexts.first();
    const LineBreaks& sBreaks = rightBreaks.first();
    const std::int32_t end = checkedAdd(cursor, sText.length());
    if (end >= position) break;
    // S passes the gap, joining the piece before the gap where the join test allows.
    rightTexts = rightTexts.rest();
    rightBreaks = rightBreaks.rest();
    if (!leftTexts.empty() &&
        passesJoinTest(leftTexts.first(), leftBreaks.first(), sText, sBreaks)) {
      probe.path(GapPath::RightPassJoin);
      const Text& hText = leftTexts.first();
      const LineBreaks& hBreaks = leftBreaks.first();
      Text joined = joinTexts(hText, sText);
      LineBreaks joinedBreaks = assemble(probe, checkedAdd(hBreaks.count(), sBreaks.count()),
                                         BreakRecipe::concat(hBreaks, sBreaks, hText.length()));
      leftTexts = TextList::push(std::move(joined), TextList::share(leftTexts.view().rest()));
      leftBreaks =
          BreaksList::push(std::move(joinedBreaks), BreaksList::share(leftBreaks.view().rest()));
    } else {
      probe.path(GapPath::RightPassPush);
      leftTexts = TextList::push(sText, std::move(leftTexts));
      leftBreaks = BreaksList::push(sBreaks, std::move(leftBreaks));
    }
    cursor = end;
    lineCount = checkedAdd(lineCount, sBreaks.count());
  }

  const Text& sText = rightTexts.first();
  const LineBreaks& sBreaks = rightBreaks.first();
  const ListView<Text> restTexts = rightTexts.rest();
  const ListView<LineBreaks> restBreaks = rightBreaks.rest();
  if (checkedAdd(cursor, sText.length()) == position) {
    // The position is the end of S: the text goes right after it; the gap stays before S.
    if (passesJoinTest(sText, sBreaks, text, textBreaks)) {
      probe.path(GapPath::RightEndJoin);
      LineBreaks joinedBreaks = assemble(probe, checkedAdd(sBreaks.count(), textBreaks.count()),
                                         BreakRecipe::concat(sBreaks, textBreaks, sText.length()));
      return {cursor,
              lineCount,
              std::move(leftTexts),
              std::move(leftBreaks),
              TextList::push(joinTexts(sText, text), TextList::share(restTexts)),
              BreaksList::push(std::move(joinedBreaks), BreaksList::share(restBreaks))};
    }
    probe.path(GapPath::RightEndNew);
    return {cursor,
            lineCount,
            std::move(leftTexts),
            std::move(leftBreaks),
            TextList::push(sText, TextList::push(text, TextList::share(restTexts))),
            BreaksList::push(sBreaks, BreaksList::push(textBreaks, BreaksList::share(restBreaks)))};
  }

  // The position lies strictly inside S, the piece after the gap.
  const std::int32_t f = checkedSub(position, cursor);
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  if (const std::int32_t count = onePieceCount(sText, sBreaks, n, t); count >= 0) [[likely]] {
    // One piece replaces S; the gap stays before it.
    probe.path(GapPath::RightCutOne);
    Text joined = spliceText(sText, f, text);
    LineBreaks joinedBreaks = onePieceBreaks(sBreaks, f, textBreaks, n, count, probe);
    return {cursor,
            lineCount,
            std::move(leftTexts),
            std::move(leftBreaks),
            TextList::push(std::move(joined), TextList::share(restTexts)),
            BreaksList::push(std::move(joinedBreaks), BreaksList::share(restBreaks))};
  }
  CutPieces cut = cutPieceApart(sText, sBreaks, f, text, textBreaks, probe);
  switch (cut.rule) {
    case CutRule::TextJoinsPrefix:
      probe.path(GapPath::RightCutPrefix);
      cursor = checkedAdd(position, n);
      lineCount = checkedAdd(lineCount, checkedAdd(cut.prefixBreakCount, t));
      break;
    case CutRule::TextJoinsSuffix:
      probe.path(GapPath::RightCutSuffix);
      cursor = position;
      lineCount = checkedAdd(lineCount, cut.prefixBreakCount);
      break;
    case CutRule::ThreePieces:
      probe.path(GapPath::RightCutThree);
      cursor = checkedAdd(position, n);
      lineCount = checkedAdd(lineCount, checkedAdd(cut.prefixBreakCount, t));
      break;
  }
  // The piece ending at the cut goes before the gap (the new piece after it, for three
  // pieces); the piece starting at the cut replaces S.
  leftTexts = TextList::push(std::move(cut.before), std::move(leftTexts));
  leftBreaks = BreaksList::push(std::move(cut.beforeBreaks), std::move(leftBreaks));
  if (cut.rule == CutRule::ThreePieces) {
    leftTexts = TextList::push(text, std::move(leftTexts));
    leftBreaks = BreaksList::push(textBreaks, std::move(leftBreaks));
  }
  return {cursor,
          lineCount,
          std::move(leftTexts),
          std::move(leftBreaks),
          TextList::push(std::move(cut.after), TextList::share(restTexts)),
          BreaksList::push(std::move(cut.afterBreaks), BreaksList::share(restBreaks))};
}

template <class Probe>
[[nodiscard]] GapBuffer moveGapLeft(const GapBuffer& buffer, std::int32_t position,
                                    const Text& text, const LineBreaks& textBreaks, Probe& probe) {
  const std::int32_t n = text.length();
  const std::int32_t t = textBreaks.count();
  std::int32_t cursor = buffer.cursor;
  std::int32_t lineCount = buffer.lineCount;
  ListView<Text> leftTexts = buffer.leftTexts.view();
  ListView<LineBreaks> leftBreaks = buffer.leftBreaks.view();
  TextList rightTexts = buffer.rightTexts;
  BreaksList rightBreaks = buffer.rightBreaks;
  for (;;) {
    if (leftTexts.empty()) {
      // Before the first piece: the text is put at the start of the whole text.
      probe.path(GapPath::LeftBeforeStart);
      return {n,
              t,
              TextList::push(text, TextList()),
              BreaksList::push(textBreaks, BreaksList()),
              std::move(rightTexts),
              std::move(rightBreaks)};
    }
    const Text& sText = leftTexts.first();
    const LineBreaks& sBreaks = leftBreaks.first();
    const std::int32_t start = checkedSub(cursor, sText.length());
    if (position >= start) break;
    // S passes the gap, joining the piece after the gap where the join test allows.
    leftTexts = leftTexts.rest();
    leftBreaks = leftBreaks.rest();
    if (!rightTexts.empty() &&
        passesJoinTest(sText, sBreaks, rightTexts.first(), rightBreaks.first())) {
      probe.path(GapPath::LeftPassJoin);
      const Text& rText = rightTexts.first();
      const LineBreaks& rBreaks = rightBreaks.first();
      Text joined = joinTexts(sText, rText);
      LineBreaks joinedBreaks = assemble(probe, checkedAdd(sBreaks.count(), rBreaks.count()),
                                         BreakRecipe::concat(sBreaks, rBreaks, sText.length()));
      rightTexts = TextList::push(std::move(joined), TextList::share(rightTexts.view().rest()));
      rightBreaks =
          BreaksList::push(std::move(joinedBreaks), BreaksList::share(rightBreaks.view().rest()));
    } else {
      probe.path(GapPath::LeftPassPush);
      rightTexts = TextList::push(sText, std::move(rightTexts));
      rightBreaks = BreaksList::push(sBreaks, std::move(rightBreaks));
    }
    cursor = start;
    lineCount = checkedSub(lineCount, sBreaks.count());
  }

  const Text& sText = leftTexts.first();
  const LineBreaks& sBreaks = leftBreaks.first();
  const ListView<Text> restTexts = leftTexts.rest();
  const ListView<LineBreaks> restBreaks = leftBreaks.rest();
  const std::int32_t start = checkedSub(cursor, sText.length());
  if (position == start) {
    // The position is the start of S: the text goes right before it; the gap stays after S.
    cursor = checkedAdd(cursor, n);
    lineCount = checkedAdd(lineCount, t);
    if (passesJoinTest(text, textBreaks, sText, sBreaks)) {
      probe.path(GapPath::LeftStartJoin);
      LineBreaks joinedBreaks = assemble(probe, checkedAdd(t, sBreaks.count()),
                                         BreakRecipe::concat(textBreaks, sBreaks, n));
      return {cursor,
              lineCount,
              TextList::push(joinTexts(text, sText), TextList::share(restTexts)),
              BreaksList::push(std::move(joinedBreaks), BreaksList::share(restBreaks)),
              std::move(rightTexts),
              std::move(rightBreaks)};
    }
    probe.path(GapPath::LeftStartNew);
    return {cursor,
            lineCount,
            TextList::push(sText, TextList::push(text, TextList::share(restTexts))),
            BreaksList::push(sBreaks, BreaksList::push(textBreaks, BreaksList::share(restBreaks))),
            std::move(rightTexts),
            std::move(rightBreaks)};
  }

  // The position lies strictly inside S, the piece before the gap.
  const std::int32_t f = checkedSub(position, start);
  // Moving left, lineCount includes the breaks of S; without them it counts those before S.
  // Every cut forms this count, checked, after the pieces are made.
  const auto breaksBeforeS = [&] { return checkedSub(lineCount, sBreaks.count()); };
  if (const std::int32_t count = onePieceCount(sText, sBreaks, n, t); count >= 0) [[likely]] {
    // One piece replaces S; the gap stays after it.
    probe.path(GapPath::LeftCutOne);
    Text joined = spliceText(sText, f, text);
    LineBreaks joinedBreaks = onePieceBreaks(sBreaks, f, textBreaks, n, count, probe);
    (void)breaksBeforeS();
    return {checkedAdd(cursor, n),
            checkedAdd(lineCount, t),
            TextList::push(std::move(joined), TextList::share(restTexts)),
            BreaksList::push(std::move(joinedBreaks), BreaksList::share(restBreaks)),
            std::move(rightTexts),
            std::move(rightBreaks)};
  }
  CutPieces cut = cutPieceApart(sText, sBreaks, f, text, textBreaks, probe);
  const std::int32_t breaksBefore = breaksBeforeS();
  switch (cut.rule) {
    case CutRule::TextJoinsPrefix:
      probe.path(GapPath::LeftCutPrefix);
      cursor = checkedAdd(position, n);
      lineCount = checkedAdd(breaksBefore, checkedAdd(cut.prefixBreakCount, t));
      break;
    case CutRule::TextJoinsSuffix:
      probe.path(GapPath::LeftCutSuffix);
      cursor = position;
      lineCount = checkedAdd(breaksBefore, cut.prefixBreakCount);
      break;
    case CutRule::ThreePieces:
      probe.path(GapPath::LeftCutThree);
      cursor = checkedAdd(position, n);
      lineCount = checkedAdd(breaksBefore, checkedAdd(cut.prefixBreakCount, t));
      break;
  }
  // The piece ending at the cut replaces S (the new piece in front of it, for three pieces);
  // the piece starting at the cut goes after the gap.
  TextList newLeftTexts = TextList::push(std::move(cut.before), TextList::share(restTexts));
  BreaksList newLeftBreaks =
      BreaksList::push(std::move(cut.beforeBreaks), BreaksList::share(restBreaks));
  if (cut.rule == CutRule::ThreePieces) {
    newLeftTexts = TextList::push(text, std::move(newLeftTexts));
    newLeftBreaks = BreaksList::push(textBreaks, std::move(newLeftBreaks));
  }
  return {cursor,
          lineCount,
          std::move(newLeftTexts),
          std::move(newLeftBreaks),
          TextList::push(std::move(cut.after), std::move(rightTexts)),
          BreaksList::push(std::move(cut.afterBreaks), std::move(rightBreaks))};
}

}  // namespace gap_detail

// `text` into `buffer` at `position`, the counters of every path and assembly going to `probe`.
// Requires text non-empty and textBreaks = lineBreaksOf(text). A position below 0 puts the
// text at the start, one beyond the end appends it. The argument buffer stays unchanged.
template <class Probe>
[[nodiscard]] GapBuffer insertWith(const GapBuffer& buffer, std::int32_t position, const Text& text,
                                   const LineBreaks& textBreaks, Probe& probe) {
  if (position == buffer.cursor) return gap_detail::insertAtGap(buffer, text, textBreaks, probe);
  if (position > buffer.cursor)
    return gap_detail::moveGapRight(buffer, position, text, textBreaks, probe);
  return gap_detail::moveGapLeft(buffer, position, text, textBreaks, probe);
}

// `insertWith` without counters: what the programs call.
[[nodiscard]] inline GapBuffer insert(const GapBuffer& buffer, std::int32_t position,
                                      const Text& text, const LineBreaks& textBreaks) {
  NoGapProbe probe;
  return insertWith(buffer, position, text, textBreaks, probe);
}
