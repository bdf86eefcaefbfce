// One face for both structures, so that the same scenarios run against each: an empty value,
// an insertion as the programs make it (with the rules it took written down, or not), the text
// read back, the invariant check, the stored pieces (or leaves) in text order, and the plain
// model of the structure (model/) with the comparison of shapes against it.
// `s = insert(std::move(s), ...)` turns `s` into its successor in place, as the programs do;
// where an older version still shares the structure, the insertion builds beside it instead.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tests/reliability/break_model.h"
#include "model/gap_model.h"
#include "model/model_values.h"
#include "model/rope_model.h"
#include "tests/reliability/rule_record.h"
#include "tests/support/gap_shape_check.h"
#include "tests/support/rope_shape_check.h"

struct GapAdapter {
  using Structure = GapBuffer;
  static constexpr const char* Name = "gap buffer";

  static Structure empty() { return emptyGapBuffer(); }
  static Structure insert(Structure&& s, std::int32_t position, const Text& text,
                          const LineBreaks& textBreaks) {
    return ::insert(std::move(s), position, text, textBreaks);
  }
  static Structure insertTelling(Structure&& s, std::int32_t position, const Text& text,
                                 const LineBreaks& textBreaks, RuleNames& rules) {
    return ::insert(std::move(s), position, text, textBreaks, RecordingGapProbe{&rules});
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
  // The model takes the text's breaks from the tests' own scan, not from `lineBreaksOf`; with
  // `rules`, the rules it took are written down there.
  static ShapeModel insertIntoModel(const ShapeModel& m, std::int32_t position,
                                    const std::string& text, RuleNames* rules = nullptr) {
    const plain_model::Text t = plain_model::makeText(text);
    const plain_model::Breaks breaks = plain_model::makeBreaks(breakStartsOf(text));
    if (rules != nullptr)
      return gap_model::insert(m, position, t, breaks, RecordingGapProbe{rules});
    return gap_model::insert(m, position, t, breaks);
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
  static Structure insertTelling(Structure&& s, std::int32_t position, const Text& text,
                                 const LineBreaks& textBreaks, RuleNames& rules) {
    return ::insert(std::move(s), text, textBreaks, position, RecordingRopeProbe{&rules});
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
                                    const std::string& text, RuleNames* rules = nullptr) {
    const plain_model::Text t = plain_model::makeText(text);
    const plain_model::Breaks breaks = plain_model::makeBreaks(breakStartsOf(text));
    if (rules != nullptr)
      return rope_model::insert(m, position, t, breaks, RecordingRopeProbe{rules});
    return rope_model::insert(m, position, t, breaks);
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
// own: it is only given insertions that the structure accepted); with `rules`, the rules it took.
template <class Adapter>
std::string insertIntoShape(typename Adapter::ShapeModel& shape, std::int32_t position,
                            const std::string& text, RuleNames* rules = nullptr) {
  try {
    shape = Adapter::insertIntoModel(shape, position, text, rules);
  } catch (const Failure& failure) {
    char message[128];
    return "the shape model refused the insertion: " +
           std::string(message, failure.formatMessage(message, sizeof message));
  } catch (const std::exception& failure) {
    return std::string("the shape model refused the insertion: ") + failure.what();
  }
  return {};
}
