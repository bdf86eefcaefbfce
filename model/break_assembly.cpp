/*
 * Builds line-break arrays in two steps. A small function per kind packs source arrays and numbers
 * into a `BreakRecipe` without checking them, then `assembleBreaks` has `recipeEntry` work out
 * each entry from its index alone. Entries share no running state, so a wrong operand shows up
 * only when an entry is read.
 */
#include "model/break_assembly.h"

#include <utility>

#include "common/failure.h"

namespace gap_model {

using plain_model::add;
using plain_model::countOf;
using plain_model::entryAt;
using plain_model::subtract;

BreakRecipe concat(Breaks a, Breaks b, std::int32_t s) {
  return {.kind = BreakRecipeKind::Concat, .a = std::move(a), .b = std::move(b), .s = s};
}
BreakRecipe concatHead(std::int32_t k, Breaks a, Breaks b, std::int32_t s) {
  return {
      .kind = BreakRecipeKind::ConcatHead, .a = std::move(a), .b = std::move(b), .k = k, .s = s};
}
// `s1` comes before `s0`, the order in which they are applied; swapping them still compiles but
// shifts B's entries wrongly.
BreakRecipe concatTail(Breaks a, Breaks b, std::int32_t d, std::int32_t s1, std::int32_t s0) {
  return {.kind = BreakRecipeKind::ConcatTail,
          .a = std::move(a),
          .b = std::move(b),
          .d = d,
          .s0 = s0,
          .s1 = s1};
}
BreakRecipe shiftUp(Breaks a, std::int32_t s) {
  return {.kind = BreakRecipeKind::ShiftUp, .a = std::move(a), .s = s};
}
BreakRecipe shiftDown(Breaks a, std::int32_t s) {
  return {.kind = BreakRecipeKind::ShiftDown, .a = std::move(a), .s = s};
}
BreakRecipe splice(std::int32_t k, Breaks a, Breaks m, std::int32_t s1, std::int32_t s2) {
  return {.kind = BreakRecipeKind::Splice,
          .a = std::move(a),
          .m = std::move(m),
          .k = k,
          .s1 = s1,
          .s2 = s2};
}
BreakRecipe tailFrom(Breaks a, std::int32_t d, std::int32_t s) {
  return {.kind = BreakRecipeKind::TailFrom, .a = std::move(a), .d = d, .s = s};
}
BreakRecipe tailAfter(std::int32_t k, Breaks a, std::int32_t s) {
  return {.kind = BreakRecipeKind::TailAfter, .a = std::move(a), .k = k, .s = s};
}

std::int32_t recipeEntry(const BreakRecipe& r, std::int32_t i) {
  switch (r.kind) {
    case BreakRecipeKind::Concat:
      if (i < countOf(r.a)) return entryAt(r.a, i);
      return add(entryAt(r.b, subtract(i, countOf(r.a))), r.s);
    case BreakRecipeKind::ConcatHead:
      // `k` is inclusive, and entries of A beyond it are ignored, so a cut prefix needs no array
      // of its own.
      if (i <= r.k) return entryAt(r.a, i);
      return add(entryAt(r.b, subtract(i, add(r.k, 1))), r.s);
    case BreakRecipeKind::ConcatTail:
      if (i < countOf(r.a)) return entryAt(r.a, i);
      // With A = {2}, B = {1, 4, 9}, d = 2, s1 = 6 and s0 = 5, entry 1 reads B[2] and gives 9 - 6
      // + 5 = 8.
      return add(subtract(entryAt(r.b, add(subtract(i, countOf(r.a)), r.d)), r.s1), r.s0);
    case BreakRecipeKind::ShiftUp: return add(entryAt(r.a, i), r.s);
    case BreakRecipeKind::ShiftDown: return subtract(entryAt(r.a, i), r.s);
    case BreakRecipeKind::Splice:
      if (i <= r.k) return entryAt(r.a, i);
      // With k = 1 and two entries in M, i = 2 and 3 read M[0] and M[1], and i = 4 resumes at
      // A[2].
      if (i <= add(r.k, countOf(r.m)))
        return add(entryAt(r.m, subtract(subtract(i, r.k), 1)), r.s1);
      return add(entryAt(r.a, subtract(i, countOf(r.m))), r.s2);
    case BreakRecipeKind::TailFrom: return subtract(entryAt(r.a, add(i, r.d)), r.s);
    case BreakRecipeKind::TailAfter: return subtract(entryAt(r.a, add(add(i, r.k), 1)), r.s);
  }
  raiseSubscript();  // no such kind
}

// `count` must match the recipe, since too small a count drops the last entries without failing.
Breaks assembleBreaks(std::int32_t count, const BreakRecipe& recipe) {
  return plain_model::tabulate(count, [&](std::int32_t i) { return recipeEntry(recipe, i); });
}

}  // namespace gap_model
