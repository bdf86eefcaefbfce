// `assembleBreaks`: a new line-break array of a given count, tabulated from a recipe.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/failure.h"
#include "common/line_break_array.h"
#include "gap/break_recipe.h"
#include "gap/break_runs.h"
#include "gap/split_index.h"

// A new array of exactly `count` entries; entry i is the recipe's value for i (see
// break_recipe.h), computed for i = 0, 1, ... in that order with one allocation and no
// intermediate copy.
//   - count < 0 raises `Size` before anything is allocated;
//   - count = 0 gives the shared empty array without looking at the recipe;
//   - a read outside a source array raises `Subscript`, an index or value outside 32 bits
//     `Overflow`; the first failing entry ends the assembly and no array is returned.
// Both ways of computing the entries follow the recipe's runs (`forEachRun`). The reads of each run
// are tested against their source once, up front. When they all lie inside, the only failure
// left is an entry outside 32 bits, `Overflow` whichever entry it is, and the runs are written in
// vectors; otherwise the entries are computed one by one with every read and step checked, so
// that the first failing entry decides the failure.
[[nodiscard]] LineBreaks assembleBreaks(std::int32_t count, const BreakRecipe& recipe);

// Writes entries 0 to count - 1 of the recipe to `out`, in ascending order, every read and
// every sum or difference checked, so that the first failing entry raises its failure.
[[gnu::cold, gnu::noinline]] void fillBreaksChecked(std::int32_t* out, std::int32_t count,
                                                     const BreakRecipe& recipe);

// A new array of the recipe's own count (recipeCount, at least 1) for a caller that has shown
// every read of every run to lie inside its source and every shift to be none or up by s >= 0,
// on ascending sources: one test of a run's last entry stands for all its entries. The hot
// paths of the joins and of the one-piece cut, which their tests have already bounded.
[[nodiscard, gnu::always_inline]] inline LineBreaks assembleShownInside(std::int32_t count,
                                                                        const BreakRecipe& recipe) {
  std::int32_t* out;
  LineBreaks result = LineBreaks::allocate(count, out);
  forEachRun(recipe, [&out](const RecipeRun& run, bool) {
    const std::int32_t* in = run.source->data() + run.firstRead;
    if (run.shift == RunShift::Unchanged)
      copyBreakRun(out, in, run.length);
    else
      addNonNegativeBreakRun(out, in, run.length, run.s);
    out += run.length;
  });
  return result;
}

// assembleBreaks(count, BreakRecipe::splice(splitIndex(a, s1), a, m, s1, s2)) for a caller that
// has shown count = len(a) + len(m) >= 1, 1 <= s1, 0 <= s2 and s1 + s2 within 32 bits (the
// *one piece* cut at s1): splitIndex then gives -1 <= k < len(a), every read lies inside its
// source, and nothing is left to test but the sums. (The one-piece cut of a text with no entry,
// nearly every typed character, makes its array with its characters: see splice_chars.h.)
[[nodiscard, gnu::always_inline]] inline LineBreaks assembleSpliceInside(std::int32_t count,
                                                                         const LineBreaks& a,
                                                                         const LineBreaks& m,
                                                                         std::int32_t s1,
                                                                         std::int32_t s2) {
  return assembleShownInside(count, BreakRecipe::splice(splitIndex(a, s1), a, m, s1, s2));
}

// assembleBreaks(count, BreakRecipe::concat(a, b, s)), with the common case computed inline: the
// recipe's own count len(a) + len(b) and a shift s >= 0, where every read lies inside its source.
[[nodiscard, gnu::always_inline]] inline LineBreaks assembleConcat(std::int32_t count,
                                                                   const LineBreaks& a,
                                                                   const LineBreaks& b,
                                                                   std::int32_t s) {
  if (count > 0 && std::int64_t{count} == std::int64_t{a.count()} + b.count() && s >= 0)
      [[likely]]
    return assembleShownInside(count, BreakRecipe::concat(a, b, s));
  return assembleBreaks(count, BreakRecipe::concat(a, b, s));
}

// assembleBreaks(count, BreakRecipe::shiftUp(a, s)), with the common case computed inline: the
// recipe's own count len(a) and a shift s >= 0.
[[nodiscard, gnu::always_inline]] inline LineBreaks assembleShiftUp(std::int32_t count,
                                                                    const LineBreaks& a,
                                                                    std::int32_t s) {
  if (count > 0 && count == a.count() && s >= 0) [[likely]]
    return assembleShownInside(count, BreakRecipe::shiftUp(a, s));
  return assembleBreaks(count, BreakRecipe::shiftUp(a, s));
}
