// How a tool replays a trace: as the programs do, or through the persistent `insert`.
#pragma once

#include <cstdint>
#include <utility>

#include "common/line_break_array.h"
#include "common/text.h"

enum class ReplayMode {
  InPlace,     // `structure = insert(std::move(structure), ...)`: the programs' path
  Persistent,  // `structure = insert(structure, ...)`: every insertion builds beside the old one
};

// `structure` after one insertion made the way `mode` says: `insert(s)` is given the structure
// handed over (in place) or as a const reference, so that the old version is kept beside the new.
template <class Structure, class Insert>
void insertTheWay(ReplayMode mode, Structure& structure, Insert&& insert) {
  if (mode == ReplayMode::InPlace)
    structure = insert(std::move(structure));
  else
    structure = insert(static_cast<const Structure&>(structure));
}

// The `insert` that `replayTrace` calls, inserting the way `mode` says (the structure's
// `insertPatch`), the rules taken going to `probe`.
template <class Probe>
[[nodiscard]] auto insertingBy(ReplayMode mode, Probe probe) {
  return [mode, probe](auto&& current, std::int32_t position, const Text& text,
                       const LineBreaks& textBreaks) {
    auto next = std::move(current);
    insertPatch(next, mode, position, text, textBreaks, probe);
    return next;
  };
}
