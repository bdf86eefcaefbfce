// How GoogleTest prints the rules a test compares: by the names the step log gives them (a gap
// path, a recipe kind, a leaf case, a rebuilding row), so that a failure says which rule each
// side took instead of an enumerator's number.
#pragma once

#include <ostream>

#include "gap/break_recipe.h"
#include "gap/gap_probe.h"
#include "rope/rope_probe.h"

inline void PrintTo(GapPath path, std::ostream* out) { *out << gapPathName(path); }
inline void PrintTo(BreakRecipeKind kind, std::ostream* out) { *out << breakRecipeKindName(kind); }
inline void PrintTo(LeafCase c, std::ostream* out) { *out << leafCaseName(c); }
inline void PrintTo(RebuildRow row, std::ostream* out) { *out << rebuildRowName(row); }
