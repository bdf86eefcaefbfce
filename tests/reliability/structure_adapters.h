// One face for both structures, so that the same scenarios run against each: an empty value,
// an insertion as the programs make it, the text read back, the invariant check, and the stored
// pieces (or leaves) in text order. `s = insert(std::move(s), ...)` turns `s` into its successor
// in place, as the programs do; where an older version still shares the structure, the
// insertion builds beside it instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tests/reliability/break_model.h"

struct GapAdapter {
  using Structure = GapBuffer;
  static constexpr const char* Name = "gap buffer";

  static Structure empty() { return emptyGapBuffer(); }
  static Structure insert(Structure&& s, std::int32_t position, const Text& text,
                          const LineBreaks& textBreaks) {
    return ::insert(std::move(s), position, text, textBreaks);
  }
  static std::string text(const Structure& s) { return gapText(s); }
  static std::string verify(const Structure& s) { return ::verify(s); }
  static std::vector<ModelPiece> pieces(const Structure& s) {
    std::vector<ModelPiece> pieces;
    for (GapPiece& piece : gapPieces(s))
      pieces.push_back({std::move(piece.text), std::move(piece.breaks)});
    return pieces;
  }
};

struct RopeAdapter {
  using Structure = LineRope;
  static constexpr const char* Name = "line rope";

  static Structure empty() { return LineRope(); }
  static Structure insert(Structure&& s, std::int32_t position, const Text& text,
                          const LineBreaks& textBreaks) {
    return ::insert(std::move(s), text, textBreaks, position);
  }
  static std::string text(const Structure& s) { return ropeText(s); }
  static std::string verify(const Structure& s) { return ::verify(s); }
  static std::vector<ModelPiece> pieces(const Structure& s) {
    std::vector<ModelPiece> pieces;
    for (LeafView& leaf : ropeLeaves(s))
      pieces.push_back({std::move(leaf.text), std::move(leaf.lineBreaks)});
    return pieces;
  }
};

// Empty when `s` holds what `model` holds: the text read back, the invariants, and every array
// entry for entry; otherwise what differs.
template <class Adapter>
std::string checkAgainstModel(const typename Adapter::Structure& s, const BreakModel& model) {
  if (std::string broken = Adapter::verify(s); !broken.empty()) return "verify: " + broken;
  const std::string text = Adapter::text(s);
  if (text != model.text())
    return "the text read back has " + std::to_string(text.size()) +
           " characters and differs from the model's " + std::to_string(model.text().size());
  return model.compare(Adapter::pieces(s));
}
