// `assembleBreaks`: a new line-break array of a given count, tabulated from a recipe.
#pragma once

#include <cstdint>

#include "common/line_break_array.h"
#include "gap/break_recipe.h"

// A new array of exactly `count` entries; entry i is the recipe's value for i (see
// break_recipe.h), computed for i = 0, 1, ... in that order with one allocation and no
// intermediate copy.
//   - count < 0 raises `Size` before anything is allocated;
//   - count = 0 gives the shared empty array without looking at the recipe;
//   - a read outside a source array raises `Subscript`, an index or value outside 32 bits
//     `Overflow`; the first failing entry ends the assembly and no array is returned.
[[nodiscard]] LineBreaks assembleBreaks(std::int32_t count, const BreakRecipe& recipe);
