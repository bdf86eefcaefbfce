// One face for both structures, so that the same scenarios run against each: an empty value,
// an insertion as the programs make it, the text read back, the invariant check, the stored
// pieces (or leaves) in text order, and the plain model of the structure's shape with the
// comparison against it. `s = insert(std::move(s), ...)` turns `s` into its successor
// in place, as the programs do; where an older version still shares the structure, the
// insertion builds beside it instead.
#pragma once

#include <cstdint>
#include <exception>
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
#include "tests/support/gap_shape_check.h"
#include "tests/support/gap_shape_model.h"
#include "tests/support/rope_shape_check.h"
#include "tests/support/rope_shape_model.h"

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

  using ShapeModel = gap_model::Buffer;
  static ShapeModel emptyModel() { return {}; }
  // The model takes the text's breaks from the tests' own scan, not from `lineBreaksOf`.
  static ShapeModel insertIntoModel(const ShapeModel& m, std::int32_t position,
                                    const std::string& text) {
    return gap_model::insert(m, position, text, breakStartsOf(text));
  }
  static std::string compareShape(const Structure& s, const ShapeModel& m) {
    return compareGapShape(s, m);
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

  using ShapeModel = rope_model::NodePtr;
  static ShapeModel emptyModel() { return rope_model::emptyRope(); }
  static ShapeModel insertIntoModel(const ShapeModel& m, std::int32_t position,
                                    const std::string& text) {
    return rope_model::insert(m, position, text, breakStartsOf(text));
  }
  static std::string compareShape(const Structure& s, const ShapeModel& m) {
    return compareRopeShape(*s.root(), m);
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

// Empty when `s` has the shape of `shape`; otherwise what differs, named as the shape's.
template <class Adapter>
std::string checkShape(const typename Adapter::Structure& s,
                       const typename Adapter::ShapeModel& shape) {
  if (std::string problem = Adapter::compareShape(s, shape); !problem.empty())
    return "shape differs from the model's: " + problem;
  return {};
}

// The shape model after the insertion, or the reason it refused it (a fault of the model's
// own: it is only given insertions that the structure accepted).
template <class Adapter>
std::string insertIntoShape(typename Adapter::ShapeModel& shape, std::int32_t position,
                            const std::string& text) {
  try {
    shape = Adapter::insertIntoModel(shape, position, text);
  } catch (const std::exception& failure) {
    return std::string("the shape model refused the insertion: ") + failure.what();
  }
  return {};
}
