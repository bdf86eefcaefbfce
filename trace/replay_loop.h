// The replay loop shared by both programs, the tools and the benchmarks.
//
// Visits every patch of a trace in order. A patch whose text is empty causes no change and no
// work beyond its length test (and `afterEach`, where one is given); for every other one the
// loop computes the text's line-break array once and hands the current structure, the position,
// the text and that array to `insert`, whose result replaces the structure. Texts are handed
// over in place, never copied.
#pragma once

#include <utility>

#include "common/line_breaks_of.h"
#include "trace/edit_trace.h"

// `patches` is a range of elements with `position` and `text()`;
// `insert(std::move(structure), position, text, textBreaks)` returns the new structure: the
// current one is handed over, so that an insertion may turn it into its successor in place.
// `afterEach(patch, textBreaks)` is called after every patch, an empty one included (with the
// empty array), once the structure is the one after it.
template <class Structure, class Patches, class Insert, class AfterEach>
void replayTrace(Structure& structure, const Patches& patches, Insert&& insert,
                 AfterEach&& afterEach) {
  for (const auto& patch : patches) {
    // Bound, not copied: a file trace's texts are counted, and a copy would count each one up
    // and down again. (The table's `text()` makes a handle, which the reference keeps.)
    const Text& text = patch.text();
    if (text.length() < 1) {
      afterEach(patch, LineBreaks());
      continue;
    }
    const LineBreaks textBreaks = lineBreaksOf(text);
    structure = insert(std::move(structure), patch.position, text, textBreaks);
    afterEach(patch, textBreaks);
  }
}

// The same, with nothing done after each patch: the programs' loop.
template <class Structure, class Patches, class Insert>
void replayTrace(Structure& structure, const Patches& patches, Insert&& insert) {
  replayTrace(structure, patches, std::forward<Insert>(insert),
              [](const auto&, const LineBreaks&) {});
}

// The replay of the built-in trace, EditTrace.
template <class Structure, class Insert>
void replayEditTrace(Structure& structure, Insert&& insert) {
  replayTrace(structure, EditTrace, std::forward<Insert>(insert));
}
