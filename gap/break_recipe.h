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
#pragma once

#include <cstdint>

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
