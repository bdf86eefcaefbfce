// The values an insertion carries down the tree, unchanged at every level (the position, which
// does change, travels beside them).
#pragma once

#include <cstdint>

#include "common/line_break_array.h"
#include "common/text.h"

struct Insertion {
  const Text& text;              // non-empty
  const LineBreaks& textBreaks;  // the entries of `text`
  std::int32_t chars;            // length of `text`
  std::int32_t entries;          // entries of `textBreaks`
};

// An insertion with the probe that hears which rules it takes; an empty probe takes no room.
template <class Probe>
struct ProbedInsertion : Insertion {
  [[no_unique_address]] Probe probe;
};
