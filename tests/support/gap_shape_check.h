// Compares a gap buffer with the plain model of its shape: the counters, and every piece with
// its side of the gap, its place from the gap outwards, its text and its array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "gap/gap_buffer.h"
#include "gap/persistent_list.h"
#include "tests/support/gap_shape_model.h"
#include "tests/support/shape_report.h"

namespace gap_shape_detail {

inline std::int64_t lengthOf(ListView<Text> texts) {
  std::int64_t n = 0;
  for (; !texts.empty(); texts = texts.rest()) ++n;
  return n;
}
inline std::int64_t lengthOf(ListView<LineBreaks> arrays) {
  std::int64_t n = 0;
  for (; !arrays.empty(); arrays = arrays.rest()) ++n;
  return n;
}
inline std::int64_t lengthOf(const gap_model::Cell* cell) {
  std::int64_t n = 0;
  for (; cell != nullptr; cell = cell->next.get()) ++n;
  return n;
}

// One side, walked from the gap outwards in step with the model's stack.
inline std::string compareSide(ListView<Text> texts, ListView<LineBreaks> arrays,
                               const gap_model::Stack& model, const char* side) {
  using namespace shape_report;
  const gap_model::Cell* cell = model.get();
  for (std::int64_t i = 0;; ++i) {
    if (texts.empty() || arrays.empty() || cell == nullptr) {
      if (texts.empty() && arrays.empty() && cell == nullptr) return {};
      return std::string(side) + ": " + std::to_string(i + lengthOf(texts)) + " texts and " +
             std::to_string(i + lengthOf(arrays)) + " arrays, the model has " +
             std::to_string(i + lengthOf(cell)) + " pieces" +
             (cell == nullptr ? "" : "; its next piece: " + shownText(cell->piece.text));
    }
    const std::string where = std::string(side) + ", piece " + std::to_string(i) + " from the gap";
    const std::string_view text = texts.first().view();
    if (text != cell->piece.text)
      return where + ": " + shownText(text) + " where the model has " +
             shownText(cell->piece.text) + firstDifference(text, cell->piece.text);
    const auto entries = arrays.first().entries();
    if (!std::equal(entries.begin(), entries.end(), cell->piece.breaks.begin(),
                    cell->piece.breaks.end()))
      return where + " (" + shownText(text) + "): array " + shownArray(entries) +
             " where the model has " + shownArray(cell->piece.breaks);
    texts = texts.rest();
    arrays = arrays.rest();
    cell = cell->next.get();
  }
}

}  // namespace gap_shape_detail

// Empty when `buffer` has exactly the model's shape; otherwise the first difference.
inline std::string compareGapShape(const GapBuffer& buffer, const gap_model::Buffer& model) {
  using namespace gap_shape_detail;
  if (buffer.cursor != model.cursor || buffer.lineCount != model.lineCount)
    return "cursor " + std::to_string(buffer.cursor) + " and lineCount " +
           std::to_string(buffer.lineCount) + ", the model's " + std::to_string(model.cursor) +
           " and " + std::to_string(model.lineCount);
  if (std::string problem = compareSide(buffer.leftTexts.view(), buffer.leftBreaks.view(),
                                        model.left, "before the gap");
      !problem.empty())
    return problem;
  return compareSide(buffer.rightTexts.view(), buffer.rightBreaks.view(), model.right,
                     "after the gap");
}
