// The gap buffer's line-break arrays of joined and cut pieces: `assembleBreaks` of a count and a
// recipe, entry i computed straight from the recipe's source arrays and text lengths.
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
#pragma once

#include <cstdint>

#include "gap/gap_probe.h"
#include "model/model_values.h"

namespace gap_model {

using plain_model::Breaks;

// One recipe: its kind and the operands the kind uses (the others stay unset).
struct BreakRecipe {
  BreakRecipeKind kind;
  Breaks a{}, b{}, m{};  // the source arrays A, B, M
  std::int32_t k = 0;    // an index into A (ConcatHead, Splice, TailAfter)
  std::int32_t d = 0;    // entries to skip (ConcatTail, TailFrom)
  std::int32_t s = 0;    // the shift (Concat, ConcatHead, ShiftUp, ShiftDown, TailFrom, TailAfter)
  std::int32_t s0 = 0, s1 = 0, s2 = 0;  // ConcatTail: s1 then s0; Splice: s1 and s2
};

[[nodiscard]] BreakRecipe concat(Breaks a, Breaks b, std::int32_t s);
[[nodiscard]] BreakRecipe concatHead(std::int32_t k, Breaks a, Breaks b, std::int32_t s);
[[nodiscard]] BreakRecipe concatTail(Breaks a, Breaks b, std::int32_t d, std::int32_t s1,
                                     std::int32_t s0);
[[nodiscard]] BreakRecipe shiftUp(Breaks a, std::int32_t s);
[[nodiscard]] BreakRecipe shiftDown(Breaks a, std::int32_t s);
[[nodiscard]] BreakRecipe splice(std::int32_t k, Breaks a, Breaks m, std::int32_t s1,
                                 std::int32_t s2);
[[nodiscard]] BreakRecipe tailFrom(Breaks a, std::int32_t d, std::int32_t s);
[[nodiscard]] BreakRecipe tailAfter(std::int32_t k, Breaks a, std::int32_t s);

// Entry i of the array `recipe` makes; every read and every sum checked.
[[nodiscard]] std::int32_t recipeEntry(const BreakRecipe& recipe, std::int32_t i);

// A new array of `count` entries by `recipe` (`Size` for a count below 0); for the count 0 the
// shared empty array, the recipe not looked at.
[[nodiscard]] Breaks assembleBreaks(std::int32_t count, const BreakRecipe& recipe);

}  // namespace gap_model
