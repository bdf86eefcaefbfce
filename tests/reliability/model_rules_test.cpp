// The plain model's own pieces that the structures' tests reach only through whole insertions:
// the eight recipes entry for entry, the failures an assembly raises, and where the two split
// searches put an entry at the cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "model/break_assembly.h"
#include "model/gap_model.h"
#include "model/model_values.h"
#include "model/rope_model.h"

namespace {

using plain_model::Breaks;
using plain_model::makeBreaks;

Breaks array(std::vector<std::int32_t> entries) { return makeBreaks(std::move(entries)); }

// The kind of failure `assemble` raised, or none.
template <class Assemble>
std::optional<FailureKind> failureOf(Assemble assemble) {
  try {
    assemble();
  } catch (const Failure& failure) {
    return failure.kind();
  }
  return std::nullopt;
}

}  // namespace

TEST(ModelRules, EachRecipeGivesItsEntries) {
  using namespace gap_model;
  // The piece "ab\ncdef\ng\nh" ([2, 7, 9]) cut at 4 for "x\ny" ([1]), and at 2; joins of two
  // arrays.
  const Breaks s = array({2, 7, 9}), text = array({1});
  struct Case {
    const char* name;
    std::int32_t count;
    gap_model::BreakRecipe recipe;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {"Concat", 3, concat(array({3}), array({0, 4}), 5), {3, 5, 9}},
      {"ConcatHead leaves out A after k",
       3,
       concatHead(1, array({2, 6, 9}), array({0}), 8),
       {2, 6, 8}},
      {"Splice, one piece", 4, splice(0, s, text, 4, 3), {2, 5, 10, 12}},
      {"Splice, no entry before the cut", 4, splice(-1, s, text, 2, 3), {3, 5, 10, 12}},
      {"ConcatHead, prefix + text", 2, concatHead(0, s, text, 4), {2, 5}},
      {"TailAfter, the suffix", 2, tailAfter(0, s, 4), {3, 5}},
      {"TailFrom, the suffix", 2, tailFrom(s, 1, 4), {3, 5}},
      {"ConcatTail, text + suffix", 3, concatTail(text, s, 1, 4, 3), {1, 6, 8}},
      {"ShiftUp", 1, shiftUp(text, 4), {5}},
      {"ShiftDown", 3, shiftDown(s, 2), {0, 5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*assembleBreaks(c.count, c.recipe), c.expected);
  }
  // The count 0 gives the shared empty array without reading the recipe.
  EXPECT_EQ(assembleBreaks(0, tailFrom(array({}), 5, 1)), plain_model::emptyBreaks());
}

TEST(ModelRules, AnAssemblyFailsAtItsFirstFaultyEntry) {
  using namespace gap_model;
  constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(failureOf([] { (void)assembleBreaks(-1, shiftUp(array({1}), 1)); }), FailureKind::Size);
  EXPECT_EQ(failureOf([] { (void)assembleBreaks(2, concat(array({1}), array({}), 2)); }),
            FailureKind::Subscript);
  EXPECT_EQ(failureOf([] { (void)assembleBreaks(1, shiftUp(array({Largest}), 1)); }),
            FailureKind::Overflow);
}

// splitIndex (gap): an entry at f - 1 stays with the prefix; splitCount (rope): an entry at p
// goes with the part after the cut.
TEST(ModelRules, SplitSearchesPutAnEntryAtTheCutOnItsSide) {
  struct Case {
    std::vector<std::int32_t> breaks;
    std::int32_t cut;
    std::int32_t splitIndex, splitCount;
  };
  const Case cases[] = {
      {{}, 3, -1, 0},       {{2}, 3, 0, 1},        {{2}, 2, -1, 0},         {{2, 7, 9}, 8, 1, 2},
      {{2, 7, 9}, 7, 0, 1}, {{2, 7, 9}, 10, 2, 3}, {{0, 1, 2, 3}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const Breaks breaks = array(c.breaks);
    EXPECT_EQ(gap_model::splitIndex(breaks, c.cut), c.splitIndex) << "cut at " << c.cut;
    EXPECT_EQ(rope_model::splitCount(breaks, c.cut), c.splitCount) << "cut at " << c.cut;
  }
}
