// Compares a gap buffer with its plain model (model/gap_model.h): the counters, and every piece
// with its side of the gap, its place from the gap outwards, its text and its array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gap/gap_buffer.h"
#include "gap/persistent_list.h"
#include "model/gap_model.h"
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
// One side, walked from the gap outwards in step with the model's pieces of that side.
inline std::string compareSide(ListView<Text> texts, ListView<LineBreaks> arrays,
                               const std::vector<gap_model::Piece>& model, const char* side) {
  using namespace shape_report;
  const auto pieces = static_cast<std::int64_t>(model.size());
  for (std::int64_t i = 0;; ++i) {
    if (texts.empty() || arrays.empty() || i == pieces) {
      if (texts.empty() && arrays.empty() && i == pieces) return {};
      return std::string(side) + ": " + std::to_string(i + lengthOf(texts)) + " texts and " +
             std::to_string(i + lengthOf(arrays)) + " arrays, the model has " +
             std::to_string(pieces) + " pieces" +
             (i == pieces ? "" : "; its next piece: " + shownText(*model[i].text));
    }
    const gap_model::Piece& piece = model[static_cast<std::size_t>(i)];
    const std::string where = std::string(side) + ", piece " + std::to_string(i) + " from the gap";
    const std::string_view text = texts.first().view();
    if (text != *piece.text)
      return where + ": " + shownText(text) + " where the model has " + shownText(*piece.text) +
             firstDifference(text, *piece.text);
    const auto entries = arrays.first().entries();
    if (!std::equal(entries.begin(), entries.end(), piece.breaks->begin(), piece.breaks->end()))
      return where + " (" + shownText(text) + "): array " + shownArray(entries) +
             " where the model has " + shownArray(*piece.breaks);
    texts = texts.rest();
    arrays = arrays.rest();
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
  if (std::string problem =
          compareSide(buffer.leftTexts.view(), buffer.leftBreaks.view(),
                      gap_model::piecesOf(model.leftTexts, model.leftBreaks), "before the gap");
      !problem.empty())
    return problem;
  return compareSide(buffer.rightTexts.view(), buffer.rightBreaks.view(),
                     gap_model::piecesOf(model.rightTexts, model.rightBreaks), "after the gap");
}
