// The rules that make new pieces: the join test and the joined piece, and the cut of a piece S
// at an offset f with the text put there, by the first of four rules whose test passes:
//
//   rule               test                                          pieces made
//   OnePiece           len(S) + n <= 1024, len(S.breaks) + t <= 32    prefix + text + suffix
//   TextJoinsPrefix    f + n <= 1024, k + t <= 32                    prefix + text; suffix
//   TextJoinsSuffix    n + len(suffix) <= 1024,                      prefix; text + suffix
//                      (len(S.breaks) - k) + t <= 32
//   ThreePieces        none of the above                             prefix; text; suffix
//
// (n and t: the text's characters and line breaks; k: the index of the prefix's last break.)
// Where the pieces then go is placement.h's.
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
#include "common/splice_chars.h"
#include "common/splice_in_place.h"
#include "common/splice_text.h"
#include "gap/split_index.h"

namespace gap_detail {

using TextList = PersistentList<Text>;
using BreaksList = PersistentList<LineBreaks>;

// A piece's text and its array, made by a rule before it is placed.
struct NewPiece {
  Text text;
  LineBreaks breaks;
};

// The array that `recipe` makes, of the count it gives, counted by the probe.
template <class Probe>
[[nodiscard]] LineBreaks assemble(const BreakRecipe& recipe, Probe probe) {
  const std::int32_t count = recipeCount(recipe);
  probe.assembly(recipe.kind, count);
  return assembleBreaks(count, recipe);
}

// Two pieces that may be joined, A followed by B: two pieces next to each other, or a piece
// and the text. Every join test and every join is made here.
struct JoinPair {
  const Text& aText;
  const LineBreaks& aBreaks;
  const Text& bText;
  const LineBreaks& bBreaks;

  // `first` and `second`, in that order when `FirstIsA`, the other way round otherwise.
  template <bool FirstIsA>
  [[nodiscard, gnu::always_inline]] static JoinPair ordered(const Text& firstText,
                                                            const LineBreaks& firstBreaks,
                                                            const Text& secondText,
                                                            const LineBreaks& secondBreaks) {
    if constexpr (FirstIsA)
      return {firstText, firstBreaks, secondText, secondBreaks};
    else
      return {secondText, secondBreaks, firstText, firstBreaks};
  }

  // The join test, answered with the count of the joined array where the pair passes it and -1
  // where it fails. Both sums are tested: a pair within `JoinCharLimit` characters can still
  // hold more than `JoinBreakLimit` line breaks.
  [[nodiscard, gnu::always_inline]] std::int32_t joinedCountIfPasses() const {
    if (checkedAdd(aText.length(), bText.length()) > JoinCharLimit) return -1;
    const std::int32_t count = checkedAdd(aBreaks.count(), bBreaks.count());
    return count <= JoinBreakLimit ? count : -1;
  }

  // The joined piece A + B of a pair that passed the test with `count` (the Concat recipe's own
  // count, len(A.breaks) + len(B.breaks)): A's text followed by B's, and A's entries followed by
  // B's, which A's length shifts.
  template <class Probe>
  [[nodiscard, gnu::always_inline]] NewPiece joined(std::int32_t count, Probe probe) const {
    probe.assembly(BreakRecipeKind::Concat, count);
    LineBreaks joinedBreaks = assembleConcat(count, aBreaks, bBreaks, aText.length());
    return {joinTexts(aText, bText), std::move(joinedBreaks)};
  }
};

// The array of the prefix of a cut: the first p entries, shared whole when that is all of them.
[[nodiscard]] inline LineBreaks prefixBreaks(const LineBreaks& sBreaks, std::int32_t p) {
  if (p == sBreaks.count()) return sBreaks;
  if (p == 0) return LineBreaks();
  checkIndex(p - 1, sBreaks.count());
  return LineBreaks::copyOf(sBreaks.entries().first(static_cast<std::size_t>(p)));
}

// The four cut rules, in the order in which they are tested.
enum class CutRule : std::uint8_t { OnePiece, TextJoinsPrefix, TextJoinsSuffix, ThreePieces };
inline constexpr int CutRuleCount = 4;

// The *one piece* test for S and the inserted text, which is the join test of the two: the
// count len(S.breaks) + t of the piece it would make (by Splice, or by ShiftUp when S has no
// break: the same sum), or -1 when the test fails.
[[nodiscard, gnu::always_inline]] inline std::int32_t onePieceCount(const Text& sText,
                                                                    const LineBreaks& sBreaks,
                                                                    const Text& text,
                                                                    const LineBreaks& textBreaks) {
  return JoinPair{sText, sBreaks, text, textBreaks}.joinedCountIfPasses();
}

// The recipe of the *one piece*'s array: `ShiftUp` of the text's entries where S has no break,
// `Splice` otherwise (the count is len(S.breaks) + t either way).
[[nodiscard]] inline BreakRecipeKind onePieceRecipe(const LineBreaks& sBreaks) noexcept {
  return sBreaks.empty() ? BreakRecipeKind::ShiftUp : BreakRecipeKind::Splice;
}

// The piece the *one piece* cut of S at f (1 <= f <= len(S) - 1) makes for the text, which
// passed the test with `count` = len(S.breaks) + t; the test also bounds its length by
// JoinCharLimit.
template <class Probe>
[[nodiscard, gnu::always_inline]] inline NewPiece makeOnePiece(const Text& sText,
                                                               const LineBreaks& sBreaks,
                                                               std::int32_t f, const Text& text,
                                                               const LineBreaks& textBreaks,
                                                               std::int32_t count, Probe probe) {
  const std::int32_t n = text.length();
  if (sBreaks.count() == 0) [[unlikely]] {
    Text joined = spliceTextInside(sText, f, text);
    probe.assembly(onePieceRecipe(sBreaks), count);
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

// S's own text and array opened to take the *one piece* in place, where the buffer alone holds
// them (in cells it alone holds, with one owner) and the text's block has room for the text put
// in: for a text without line breaks, which leaves the count of S's array as it is (nearly every
// typed character). Empty (false) where they may not be changed so; nothing is changed then.
struct OnePieceInPlace {
  TextEdit chars;
  LineBreaksEdit entries;  // empty where S has no break: its array stays the shared empty one

  explicit operator bool() const noexcept { return static_cast<bool>(chars); }
};

[[nodiscard, gnu::always_inline]] inline OnePieceInPlace openOnePieceInPlace(
    TextList& texts, BreaksList& breaks, std::int32_t n, std::int32_t t) noexcept {
  if (t != 0 || !texts.holdsFirstAlone() || !breaks.holdsFirstAlone()) return {};
  LineBreaks& sBreaks = breaks.firstInCell();
  LineBreaksEdit entries;
  if (!sBreaks.empty()) {
    entries = sBreaks.editInPlace(sBreaks.count());
    if (!entries) return {};
  }
  Text& sText = texts.firstInCell();
  return {sText.editInPlace(sText.length() + n), entries};
}

// The one piece put into S's own text and array, opened by `openOnePieceInPlace`: the piece
// `makeOnePiece` makes, with its recipe counted and its entries checked as there; `beforeEdit`
// runs last before S changes (what it raises leaves S as it was), and the edit cannot fail.
template <class Probe, class BeforeEdit>
[[gnu::always_inline]] inline void putOnePieceInPlace(const OnePieceInPlace& inPlace,
                                                      const Text& sText,
                                                      const LineBreaks& sBreaks, std::int32_t f,
                                                      const Text& text,
                                                      const LineBreaks& textBreaks,
                                                      std::int32_t count, Probe probe,
                                                      BeforeEdit beforeEdit) {
  probe.assembly(onePieceRecipe(sBreaks), count);
  if (inPlace.entries) checkNonNegativeShift(sBreaks.data(), count, text.length());
  beforeEdit();
  (void)spliceInPlace(inPlace.chars, sText.length(), inPlace.entries, sBreaks.count(), f, text,
                      textBreaks);
}

// The two pieces a cut by one of the last three rules makes, before they are placed: `before`
// ends at the cut (the prefix, or prefix + text) and `after` starts there (the suffix, or text +
// suffix). For *three pieces* the text goes between them as the new piece.
struct CutPieces {
  CutRule rule;
  std::int32_t prefixBreakCount;  // p: the line breaks of the prefix
  NewPiece before;
  NewPiece after;
};

// Cuts S at f (1 <= f <= len(S) - 1) when the *one piece* test has failed, and puts the text
// there by the first of the other three rules whose test passes.
template <class Probe>
[[nodiscard, gnu::noinline]] CutPieces cutPieceApart(const Text& sText, const LineBreaks& sBreaks,
                                                    std::int32_t f, const Text& text,
                                                    const LineBreaks& textBreaks, Probe probe) {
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
    LineBreaks headBreaks =
        assemble(k >= 0 ? BreakRecipe::concatHead(k, sBreaks, textBreaks, f)
                        : BreakRecipe::shiftUp(textBreaks, f),
                 probe);
    Text suffix = sliceText(sText, f, suffixLength);
    LineBreaks suffixBreaks = assemble(
        k >= 0 ? BreakRecipe::tailAfter(k, sBreaks, f) : BreakRecipe::shiftDown(sBreaks, f),
        probe);
    return {CutRule::TextJoinsPrefix, p, {std::move(headText), std::move(headBreaks)},
            {std::move(suffix), std::move(suffixBreaks)}};
  }
  if (checkedAdd(n, suffixLength) <= JoinCharLimit &&
      checkedAdd(checkedSub(sCount, k), t) <= JoinBreakLimit) {
    Text tailText = joinTextList({TextRun::whole(text), TextRun::slice(sText, f, suffixLength)});
    LineBreaks tailBreaks = assemble(BreakRecipe::concatTail(textBreaks, sBreaks, p, f, n), probe);
    return {CutRule::TextJoinsSuffix, p, {sliceText(sText, 0, f), prefixBreaks(sBreaks, p)},
            {std::move(tailText), std::move(tailBreaks)}};
  }
  LineBreaks suffixBreaks = assemble(BreakRecipe::tailFrom(sBreaks, p, f), probe);
  return {CutRule::ThreePieces,
          p,
          {sliceText(sText, 0, f), prefixBreaks(sBreaks, p)},
          {sliceText(sText, f, suffixLength), std::move(suffixBreaks)}};
}

}  // namespace gap_detail
