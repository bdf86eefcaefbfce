// The rules each insertion took, by name, from a structure's probe or the model's, and the first
// place where two such records part: "structure took right_cut_prefix, model right_cut_one at
// insertion 17". The names are the step log's: a gap path, a recipe with its count, a leaf case,
// a row of the rope's way up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gap/gap_probe.h"
#include "rope/rope_probe.h"

// The names of the rules one insertion took, in order.
using RuleNames = std::vector<std::string>;

// A probe for either structure or its model that writes down what it is told.
struct RecordingGapProbe {
  RuleNames* names;

  void path(GapPath p) const { names->push_back(gapPathName(p)); }
  void assembly(BreakRecipeKind kind, std::int32_t count) const {
    names->push_back(std::string(breakRecipeKindName(kind)) + " of count " + std::to_string(count));
  }
};

struct RecordingRopeProbe {
  RuleNames* names;

  void leafCase(LeafCase c) const { names->push_back(leafCaseName(c)); }
  void row(RebuildRow r) const { names->push_back(rebuildRowName(r)); }
};

// Empty where the structure took the model's rules; otherwise the first rule where they part,
// with the last few rules both took before it.
inline std::string compareRules(const RuleNames& structure, const RuleNames& model,
                                std::int64_t insertion) {
  std::size_t i = 0;
  while (i < structure.size() && i < model.size() && structure[i] == model[i]) ++i;
  if (i == structure.size() && i == model.size()) return {};
  auto nameAt = [i](const RuleNames& names) {
    return i < names.size() ? names[i] : std::string("nothing more");
  };
  std::string shown = "structure took " + nameAt(structure) + ", model " + nameAt(model) +
                      " at insertion " + std::to_string(insertion);
  if (i > 0) {
    constexpr std::size_t Shown = 4;
    shown += i > Shown ? " (after ..., " : " (after ";
    for (std::size_t j = i > Shown ? i - Shown : 0; j < i; ++j)
      shown += structure[j] + (j + 1 < i ? ", " : "");
    shown += ")";
  }
  return shown;
}
