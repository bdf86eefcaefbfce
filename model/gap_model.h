// The gap buffer written straight from its rules: the plain model of `GapBuffer`.
//
// A buffer is a value of two counters and four persistent lists, the texts and the line-break
// arrays of the pieces on each side of the gap, each list's first element touching the gap.
// Nothing is ever changed once built: `insert` returns a new buffer that shares every untouched
// list tail, text and array with the old one, and makes each new value the way the rules name
// it (a cut piece's prefix and suffix, the joins of texts, every array by its recipe). Nothing
// here is fast; it only has to be right, and plain to read beside the rules.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gap/gap_probe.h"
#include "model/break_assembly.h"
#include "model/model_values.h"
#include "model/persistent_stack.h"

namespace gap_model {

using plain_model::Breaks;
using plain_model::Text;

// A join never makes a piece longer than this many characters...
inline constexpr std::int32_t JoinCharLimit = 1024;
// ...nor, as a rule, with more than this many line breaks (a prefix joined with the text may
// reach one more).
inline constexpr std::int32_t JoinBreakLimit = 32;

struct Buffer {
  std::int32_t cursor = 0;                       // characters before the gap
  std::int32_t lineCount = 0;                    // array entries before the gap
  plain_model::PersistentStack<Text> leftTexts;  // first: the piece that ends at the gap
  plain_model::PersistentStack<Breaks> leftBreaks;
  plain_model::PersistentStack<Text> rightTexts;  // first: the piece that starts at the gap
  plain_model::PersistentStack<Breaks> rightBreaks;
};

// One thing an insertion did, in the order it did it: a path taken (a piece passing the gap, or
// the insertion's own path), or an array assembled by a recipe.
struct GapEvent {
  enum class What { Path, Assembly };
  What what;
  GapPath path = GapPath::GapEmpty;                  // a path
  BreakRecipeKind recipe = BreakRecipeKind::Concat;  // an assembly: its recipe and count
  std::int32_t count = 0;

  bool operator==(const GapEvent&) const = default;
};

struct GapInsertion {
  Buffer buffer;
  std::vector<GapEvent> events;
};

// The buffer with `text` (non-empty, `textBreaks` its line-break array) inserted before
// `position`, and what the insertion did. A position outside the text puts it at the nearer end.
[[nodiscard]] GapInsertion insertTelling(const Buffer& buffer, std::int32_t position,
                                         const Text& text, const Breaks& textBreaks);

// The same, with each event handed to `probe` in order, as the buffer's own insertion does.
template <GapProbe Probe = NoGapProbe>
[[nodiscard]] Buffer insert(const Buffer& buffer, std::int32_t position, const Text& text,
                            const Breaks& textBreaks, Probe probe = {}) {
  GapInsertion done = insertTelling(buffer, position, text, textBreaks);
  for (const GapEvent& event : done.events) {
    if (event.what == GapEvent::What::Path)
      probe.path(event.path);
    else
      probe.assembly(event.recipe, event.count);
  }
  return std::move(done.buffer);
}

// The name of an event as the step log writes it: a path's name, or a recipe's with its count
// ("Splice 3").
[[nodiscard]] std::string eventName(const GapEvent& event);

// `splitIndex`: the index of the last entry below f, -1 where there is none; an entry at f - 1,
// the last character of the prefix, belongs to the prefix.
[[nodiscard]] std::int32_t splitIndex(const Breaks& breaks, std::int32_t f);

// A piece as a reader sees it: its text and its array.
struct Piece {
  Text text;
  Breaks breaks;
};
// The pieces of one side, from the gap outwards.
[[nodiscard]] std::vector<Piece> piecesOf(const plain_model::PersistentStack<Text>& texts,
                                          const plain_model::PersistentStack<Breaks>& breaks);
// Every piece in text order: those before the gap from the first piece of the text to the one at
// the gap, then those after it.
[[nodiscard]] std::vector<Piece> piecesInOrder(const Buffer& buffer);

}  // namespace gap_model
