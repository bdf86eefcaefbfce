// Line-break arrays tabulated from recipes: the worked examples, count 0, and the failures.
#include "gap/assemble_breaks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gap/join_and_cut_rules.h"
#include "gap/gap_probe.h"

namespace {

using Entries = std::vector<std::int32_t>;

LineBreaks arrayOf(const Entries& entries) { return LineBreaks::copyOf(entries); }

Entries entriesOf(const LineBreaks& breaks) {
  return {breaks.entries().begin(), breaks.entries().end()};
}

FailureKind failureOf(std::int32_t count, const BreakRecipe& recipe) {
  try {
    (void)assembleBreaks(count, recipe);
  } catch (const Failure& failure) {
    return failure.kind();
  }
  ADD_FAILURE() << "no failure raised";
  return FailureKind::Fail;
}

// The piece "ab\ncdef\ng\nh" ([2, 7, 9]) cut at 4 for the text "x\ny" ([1]), and the smaller
// examples: each row names the recipe, the count it makes (which recipeCount derives from its
// runs) and the array it must give.
TEST(GapBreakAssembly, WorkedExamples) {
  const LineBreaks piece = arrayOf({2, 7, 9}), text = arrayOf({1});
  const LineBreaks three = arrayOf({3}), zeroFour = arrayOf({0, 4});
  const LineBreaks twoSixNine = arrayOf({2, 6, 9}), zero = arrayOf({0});
  struct Case {
    const char* what;
    BreakRecipe recipe;
    std::int32_t count;
    Entries expected;
  };
  const Case cases[] = {
      {"Concat", BreakRecipe::concat(three, zeroFour, 5), 3, {3, 5, 9}},
      {"ConcatHead leaves A's entry 2 out", BreakRecipe::concatHead(1, twoSixNine, zero, 8), 3,
       {2, 6, 8}},
      {"one piece: ab\\ncx\\nydef\\ng\\nh", BreakRecipe::splice(0, piece, text, 4, 3), 4,
       {2, 5, 10, 12}},
      {"prefix + text: ab\\ncx\\ny", BreakRecipe::concatHead(0, piece, text, 4), 2, {2, 5}},
      {"suffix by TailAfter: def\\ng\\nh", BreakRecipe::tailAfter(0, piece, 4), 2, {3, 5}},
      {"suffix by TailFrom: def\\ng\\nh", BreakRecipe::tailFrom(piece, 1, 4), 2, {3, 5}},
      {"text + suffix: x\\nydef\\ng\\nh", BreakRecipe::concatTail(text, piece, 1, 4, 3), 3,
       {1, 6, 8}},
      {"cut at 2, the break at 2 to the suffix", BreakRecipe::splice(-1, piece, text, 2, 3), 4,
       {3, 5, 10, 12}},
      {"ShiftUp", BreakRecipe::shiftUp(piece, 4), 3, {6, 11, 13}},
      {"ShiftDown", BreakRecipe::shiftDown(piece, 2), 3, {0, 5, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recipeCount(c.recipe), c.count) << c.what;
    EXPECT_EQ(entriesOf(assembleBreaks(c.count, c.recipe)), c.expected) << c.what;
  }
}

TEST(GapBreakAssembly, CountZeroIsTheSharedEmptyArrayWithoutLookingAtTheRecipe) {
  const LineBreaks empty, one = arrayOf({1});
  // Any read of these recipes would fail (an index out of range or out of 32 bits).
  const BreakRecipe recipes[] = {
      BreakRecipe::concat(empty, empty, 0),
      BreakRecipe::tailAfter(std::numeric_limits<std::int32_t>::max(), one, 0),
      BreakRecipe::tailFrom(empty, 5, 0),
      BreakRecipe::shiftUp(arrayOf({std::numeric_limits<std::int32_t>::max()}), 1),
  };
  for (const BreakRecipe& recipe : recipes)
    EXPECT_EQ(assembleBreaks(0, recipe).rep(), &EmptyLineBreaksRep);
  EXPECT_EQ(failureOf(-1, BreakRecipe::concat(one, empty, 0)), FailureKind::Size);
}

// One entry more than the sources hold: the read past the end fails for every kind.
TEST(GapBreakAssembly, ReadOutsideASourceFailsWithSubscript) {
  const LineBreaks empty, one = arrayOf({1}), two = arrayOf({1, 2}), five = arrayOf({5});
  struct Case {
    const char* what;
    BreakRecipe recipe;
    std::int32_t count;
  };
  const Case cases[] = {
      {"Concat", BreakRecipe::concat(one, empty, 2), 2},
      {"ConcatHead", BreakRecipe::concatHead(0, one, empty, 2), 2},
      {"ConcatHead, k past A", BreakRecipe::concatHead(3, one, five, 2), 2},
      {"ConcatTail", BreakRecipe::concatTail(one, five, 1, 0, 0), 2},
      {"ShiftUp", BreakRecipe::shiftUp(one, 1), 2},
      {"ShiftDown", BreakRecipe::shiftDown(one, 1), 2},
      {"Splice, after the middle", BreakRecipe::splice(0, one, five, 0, 0), 3},
      {"TailFrom", BreakRecipe::tailFrom(two, 1, 0), 2},
      {"TailAfter", BreakRecipe::tailAfter(0, two, 0), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureOf(c.count, c.recipe), FailureKind::Subscript) << c.what;
}

TEST(GapBreakAssembly, EntryOrIndexOutside32BitsFailsWithOverflow) {
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  const LineBreaks largest = arrayOf({Max}), one = arrayOf({1});
  EXPECT_EQ(failureOf(1, BreakRecipe::shiftUp(largest, 1)), FailureKind::Overflow);
  // Entries are computed in ascending order: entry 0 overflows before entry 1's read fails.
  EXPECT_EQ(failureOf(2, BreakRecipe::shiftUp(largest, 1)), FailureKind::Overflow);
  // ConcatTail forms B[...] - s1 first: 1 - (-Max) leaves 32 bits although adding s0 = -1
  // afterwards would bring it back.
  EXPECT_EQ(failureOf(2, BreakRecipe::concatTail(one, one, 0, -Max, -1)), FailureKind::Overflow);
  // The index i + k + 1 itself leaves 32 bits.
  EXPECT_EQ(failureOf(1, BreakRecipe::tailAfter(Max, one, 0)), FailureKind::Overflow);
}

// The one-piece cut for a text without line breaks, whose array is made by comparing each entry
// with the cut, with the characters, rather than from its split index: against the Splice
// recipe given that index, for every array length around the vector widths, every cut from the
// first character to past the last entry (a break on the cut's own character goes with the part
// after it), and the sum past 32 bits that the recipe fails on too.
TEST(GapBreakAssembly, OnePieceOfATextWithoutBreaksMatchesTheRecipe) {
  const Text text = Text::copyOf("wxyz");
  const LineBreaks none;
  NoGapProbe probe;
  for (std::int32_t count = 1; count <= 21; ++count) {
    Entries entries;
    for (std::int32_t j = 0; j < count; ++j) entries.push_back(2 + 3 * j);  // 2, 5, 8, ...
    const LineBreaks a = arrayOf(entries);
    const Text s = Text::copyOf(std::string(static_cast<std::size_t>(entries.back() + 3), 's'));
    for (std::int32_t f = 1; f <= entries.back() + 2; ++f) {
      SCOPED_TRACE(testing::Message() << count << " entries, cut at " << f);
      std::int32_t k = -1;  // the last entry before the cut
      while (k + 1 < count && entries[static_cast<std::size_t>(k + 1)] < f) ++k;
      const gap_detail::NewPiece piece =
          gap_detail::makeOnePiece(s, a, f, text, none, count, probe);
      EXPECT_EQ(entriesOf(piece.breaks),
                entriesOf(assembleBreaks(count, BreakRecipe::splice(k, a, none, f, 4))));
      std::string chars(s.view());
      chars.insert(static_cast<std::size_t>(f), "wxyz");
      EXPECT_EQ(piece.text.view(), chars);
    }
  }
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  const LineBreaks high = arrayOf({1, Max - 3});
  const Text s = Text::copyOf("abc");
  EXPECT_EQ(failureOf(2, BreakRecipe::splice(0, high, none, 2, 4)), FailureKind::Overflow);
  try {
    (void)gap_detail::makeOnePiece(s, high, 2, text, none, 2, probe);
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Overflow);
  }
  const gap_detail::NewPiece fits =
      gap_detail::makeOnePiece(s, high, 2, Text::copyOf("xyz"), none, 2, probe);
  EXPECT_EQ(entriesOf(fits.breaks), (Entries{1, Max}));
}

}  // namespace
