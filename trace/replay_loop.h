// The replay loop shared by both programs, the tools and the benchmarks.
//
// Visits every element of EditTrace in order. An element whose text is empty causes no change
// and no work beyond its length test; for every other one the loop computes the text's
// line-break array once and hands the current structure, the patch and that array to `insert`,
// whose result replaces the structure. Trace texts are handed over in place, never copied.
#pragma once

#include <utility>

#include "common/line_breaks_of.h"
#include "trace/edit_trace.h"

// `insert(structure, position, text, breaks)` returns the new structure.
template <class Structure, class Insert>
void replayEditTrace(Structure& structure, Insert&& insert) {
  for (std::int32_t index = 0; index < EditTraceLength; ++index) {
    const TracePatch& patch = EditTrace[index];
    // The table's lengths are 32-bit counts already: the generator refuses anything longer.
    if (patch.textRep().length < 1) continue;
    const Text text = patch.text();
    const LineBreaks breaks = lineBreaksOf(text);
    structure = insert(std::as_const(structure), patch.position, text, breaks);
  }
}
