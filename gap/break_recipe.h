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
// Each kind is also described once as its runs (`runsOf`): the parts of the result, each read
// from one source array from one index on and moved by one shift. The count a recipe makes and
// both ways of computing its entries (assemble_breaks.h) follow from that description.
#pragma once

#include <array>
#include <cstdint>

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

struct RecipeRuns {
  std::array<RecipeRun, 3> runs;
  int size;
};

// The runs of each kind, as the table at the top of this file gives its entries.
[[nodiscard, gnu::always_inline]] inline RecipeRuns runsOf(const BreakRecipe& recipe) {
  const LineBreaks& a = *recipe.a;
  const std::int64_t lenA = a.count();
  const std::int64_t k = recipe.index;  // also d
  const std::int32_t s = recipe.shift;  // also s1
  using enum RunShift;
  switch (recipe.kind) {
    case BreakRecipeKind::Concat:
      return {{{{&a, 0, lenA}, {recipe.b, 0, recipe.b->count(), Up, s}}}, 2};
    case BreakRecipeKind::ConcatHead:
      return {{{{&a, 0, k + 1}, {recipe.b, 0, recipe.b->count(), Up, s}}}, 2};
    case BreakRecipeKind::ConcatTail:
      return {{{{&a, 0, lenA},
                {recipe.b, k, recipe.b->count() - k, DownThenUp, s, recipe.secondShift}}},
              2};
    case BreakRecipeKind::ShiftUp:
      return {{{{&a, 0, lenA, Up, s}}}, 1};
    case BreakRecipeKind::ShiftDown:
      return {{{{&a, 0, lenA, Down, s}}}, 1};
    case BreakRecipeKind::Splice:
      return {{{{&a, 0, k + 1},
                {recipe.b, 0, recipe.b->count(), Up, s},
                {&a, k + 1, lenA - (k + 1), Up, recipe.secondShift}}},
              3};
    case BreakRecipeKind::TailFrom:
      return {{{{&a, k, lenA - k, Down, s}}}, 1};
    case BreakRecipeKind::TailAfter:
      return {{{{&a, k + 1, lenA - (k + 1), Down, s}}}, 1};
  }
  __builtin_unreachable();
}

// The count of the array that a recipe makes from its operands: the sum of its runs' lengths.
// One outside 32 bits raises `Overflow`.
[[nodiscard, gnu::always_inline]] inline std::int32_t recipeCount(const BreakRecipe& recipe) {
  const RecipeRuns runs = runsOf(recipe);
  std::int64_t count = 0;
  for (int j = 0; j < runs.size; ++j) count += runs.runs[static_cast<std::size_t>(j)].length;
  if (count != static_cast<std::int32_t>(count)) [[unlikely]]
    raiseOverflow();
  return static_cast<std::int32_t>(count);
}
