// `BreakRecipe`: how one new line-break array is computed from existing ones.
//
// A recipe is made for one assembly and dropped after it. It refers to its source arrays (never
// copies them) and holds the index or skip count and the shifts (text lengths) of its kind.
// `assembleBreaks` computes entry i of the result straight from the sources:
//
//   Concat      A, B, s           A[i] if i < len(A); else B[i - len(A)] + s
//   ConcatHead  k, A, B, s        A[i] if i <= k; else B[i - (k + 1)] + s
//   ConcatTail  A, B, d, s1, s0   A[i] if i < len(A); else (B[i - len(A) + d] - s1) + s0
//   ShiftUp     A, s              A[i] + s
//   ShiftDown   A, s              A[i] - s
//   Splice      k, A, M, s1, s2   A[i] if i <= k; M[i - k - 1] + s1 if i <= k + len(M);
//                                 else A[i - len(M)] + s2
//   TailFrom    A, d, s           A[i + d] - s
//   TailAfter   k, A, s           A[i + k + 1] - s
//
// Each kind is also described once as its runs (`forEachRun`): the parts of the result, each read
// from one source array from one index on and moved by one shift. The count a recipe makes and
// both ways of computing its entries (assemble_breaks.h) follow from that description.
#pragma once

#include <cstdint>
#include <iterator>

#include "common/checked.h"
#include "common/failure.h"
#include "common/line_break_array.h"

enum class BreakRecipeKind : std::uint8_t {
  Concat,
  ConcatHead,
  ConcatTail,
  ShiftUp,
  ShiftDown,
  Splice,
  TailFrom,
  TailAfter,
};
inline constexpr int BreakRecipeKindCount = 8;

// The stable name of each kind, as `replay_stats` writes it.
[[nodiscard]] constexpr const char* breakRecipeKindName(BreakRecipeKind kind) noexcept {
  constexpr const char* Names[] = {"Concat",    "ConcatHead", "ConcatTail", "ShiftUp",
                                   "ShiftDown", "Splice",     "TailFrom",   "TailAfter"};
  static_assert(std::size(Names) == BreakRecipeKindCount);
  return Names[static_cast<int>(kind)];
}

struct BreakRecipe {
  BreakRecipeKind kind;
  const LineBreaks* a;            // A: every kind
  const LineBreaks* b = nullptr;  // B, or M for Splice
  std::int32_t index = 0;         // k, or d for ConcatTail and TailFrom
  std::int32_t shift = 0;         // s, or s1 for ConcatTail and Splice
  std::int32_t secondShift = 0;   // s0 for ConcatTail, s2 for Splice

  [[nodiscard]] static BreakRecipe concat(const LineBreaks& a, const LineBreaks& b,
                                          std::int32_t s) {
    return {BreakRecipeKind::Concat, &a, &b, 0, s, 0};
  }
  [[nodiscard]] static BreakRecipe concatHead(std::int32_t k, const LineBreaks& a,
                                              const LineBreaks& b, std::int32_t s) {
    return {BreakRecipeKind::ConcatHead, &a, &b, k, s, 0};
  }
  [[nodiscard]] static BreakRecipe concatTail(const LineBreaks& a, const LineBreaks& b,
                                              std::int32_t d, std::int32_t s1, std::int32_t s0) {
    return {BreakRecipeKind::ConcatTail, &a, &b, d, s1, s0};
  }
  [[nodiscard]] static BreakRecipe shiftUp(const LineBreaks& a, std::int32_t s) {
    return {BreakRecipeKind::ShiftUp, &a, nullptr, 0, s, 0};
  }
  [[nodiscard]] static BreakRecipe shiftDown(const LineBreaks& a, std::int32_t s) {
    return {BreakRecipeKind::ShiftDown, &a, nullptr, 0, s, 0};
  }
  [[nodiscard]] static BreakRecipe splice(std::int32_t k, const LineBreaks& a, const LineBreaks& m,
                                          std::int32_t s1, std::int32_t s2) {
    return {BreakRecipeKind::Splice, &a, &m, k, s1, s2};
  }
  [[nodiscard]] static BreakRecipe tailFrom(const LineBreaks& a, std::int32_t d, std::int32_t s) {
    return {BreakRecipeKind::TailFrom, &a, nullptr, d, s, 0};
  }
  [[nodiscard]] static BreakRecipe tailAfter(std::int32_t k, const LineBreaks& a, std::int32_t s) {
    return {BreakRecipeKind::TailAfter, &a, nullptr, k, s, 0};
  }
};

// How the entries of a run are moved from their source: every step is checked 32-bit
// arithmetic, and `DownThenUp` forms the difference first.
enum class RunShift : std::uint8_t { Unchanged, Up, Down, DownThenUp };

// A part of a recipe's result: `length` entries read from `source` from index `firstRead` on,
// each moved by `shift` with `s` (and, for DownThenUp, then `s0`). In the result the run starts
// where the runs before it end; the last run goes on to the count asked for.
struct RecipeRun {
  const LineBreaks* source;
  std::int64_t firstRead;
  std::int64_t length;
  RunShift shift = RunShift::Unchanged;
  std::int32_t s = 0;
  std::int32_t s0 = 0;
};

// Calls visit(run, last) for each run of the recipe in order, `last` true for the one that goes
// on to the count: the runs of each kind, as the table at the top of this file gives its entries.
template <class Visit>
[[gnu::always_inline]] inline void forEachRun(const BreakRecipe& recipe, Visit&& visit) {
  const LineBreaks& a = *recipe.a;
  const std::int64_t lenA = a.count();
  const std::int64_t k = recipe.index;  // also d
  const std::int32_t s = recipe.shift;  // also s1
  const std::int32_t s2 = recipe.secondShift;  // also s0
  using enum RunShift;
  switch (recipe.kind) {
    case BreakRecipeKind::Concat:
      visit(RecipeRun{&a, 0, lenA}, false);
      visit(RecipeRun{recipe.b, 0, recipe.b->count(), Up, s}, true);
      return;
    case BreakRecipeKind::ConcatHead:
      visit(RecipeRun{&a, 0, k + 1}, false);
      visit(RecipeRun{recipe.b, 0, recipe.b->count(), Up, s}, true);
      return;
    case BreakRecipeKind::ConcatTail:
      visit(RecipeRun{&a, 0, lenA}, false);
      visit(RecipeRun{recipe.b, k, recipe.b->count() - k, DownThenUp, s, s2}, true);
      return;
    case BreakRecipeKind::ShiftUp:
      visit(RecipeRun{&a, 0, lenA, Up, s}, true);
      return;
    case BreakRecipeKind::ShiftDown:
      visit(RecipeRun{&a, 0, lenA, Down, s}, true);
      return;
    case BreakRecipeKind::Splice:
      visit(RecipeRun{&a, 0, k + 1}, false);
      visit(RecipeRun{recipe.b, 0, recipe.b->count(), Up, s}, false);
      visit(RecipeRun{&a, k + 1, lenA - (k + 1), Up, s2}, true);
      return;
    case BreakRecipeKind::TailFrom:
      visit(RecipeRun{&a, k, lenA - k, Down, s}, true);
      return;
    case BreakRecipeKind::TailAfter:
      visit(RecipeRun{&a, k + 1, lenA - (k + 1), Down, s}, true);
      return;
  }
}

// The count of the array that a recipe makes from its operands: the sum of its runs' lengths.
// One outside 32 bits raises `Overflow`.
[[nodiscard, gnu::always_inline]] inline std::int32_t recipeCount(const BreakRecipe& recipe) {
  std::int64_t count = 0;
  forEachRun(recipe, [&count](const RecipeRun& run, bool) { count += run.length; });
  if (count != static_cast<std::int32_t>(count)) [[unlikely]]
    raiseOverflow();
  return static_cast<std::int32_t>(count);
}
