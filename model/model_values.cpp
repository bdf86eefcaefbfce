/*
 * Builds the shared immutable texts and arrays of the plain models and does their checked 32-bit
 * arithmetic. New values go through makeText and makeBreaks, so an empty result of slice, joinList
 * or tabulate is the one shared empty value. Sizes are read through lengthOf and countOf, which
 * refuse what a signed 32-bit count cannot hold. A bad bound, size or sum ends in a raise call and
 * not in a value.
 */
#include "model/model_values.h"

#include <limits>
#include <utility>

#include "common/failure.h"

namespace plain_model {

const Text& emptyText() {
  static const Text empty = std::make_shared<const std::string>();
  return empty;
}

const Breaks& emptyBreaks() {
  static const Breaks empty = std::make_shared<const std::vector<std::int32_t>>();
  return empty;
}

Text makeText(std::string chars) {
  if (chars.empty()) return emptyText();
  return std::make_shared<const std::string>(std::move(chars));
}

Breaks makeBreaks(std::vector<std::int32_t> entries) {
  if (entries.empty()) return emptyBreaks();
  return std::make_shared<const std::vector<std::int32_t>>(std::move(entries));
}

std::int32_t add(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  // The builtin reports a result out of range, where a plain signed addition would be undefined
  // behaviour.
  if (__builtin_add_overflow(a, b, &sum)) raiseOverflow();
  return sum;
}

std::int32_t subtract(std::int32_t a, std::int32_t b) {
  std::int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) raiseOverflow();
  return difference;
}

namespace {
std::int32_t narrowLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    raiseFail(SequenceLengthText);
  return static_cast<std::int32_t>(length);
}
}  // namespace

std::int32_t lengthOf(const Text& text) { return narrowLength(text->size()); }
std::int32_t countOf(const Breaks& breaks) { return narrowLength(breaks->size()); }

std::int32_t entryAt(const Breaks& breaks, std::int32_t i) {
  if (i < 0 || i >= countOf(breaks)) raiseSubscript();
  return (*breaks)[static_cast<std::size_t>(i)];
}

Text slice(const Text& text, std::int32_t from, std::int32_t to) {
  // With `from` at least 0 and `to` not below it, the difference is non-negative and its cast to
  // size_t keeps its value.
  if (from < 0 || to < from || to > lengthOf(text)) raiseSubscript();
  return makeText(
      text->substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

Text join(const Text& first, const Text& second) {
  if (first->empty()) return second;
  if (second->empty()) return first;
  return joinList({first, second});
}

Text joinList(std::initializer_list<Text> texts) {
  if (texts.size() == 0) return emptyText();
  if (texts.size() == 1) return *texts.begin();
  // Summed in 64 bits, so two texts of 2^30 characters give 2^31 and raise Size instead of
  // wrapping around.
  std::int64_t total = 0;
  for (const Text& text : texts) total += lengthOf(text);
  if (total > std::numeric_limits<std::int32_t>::max()) raiseSize();
  std::string joined;
  joined.reserve(static_cast<std::size_t>(total));
  for (const Text& text : texts) joined += *text;
  return makeText(std::move(joined));
}

Breaks tabulate(std::int32_t count, const std::function<std::int32_t(std::int32_t)>& entry) {
  if (count < 0) raiseSize();
  if (count == 0) return emptyBreaks();
  std::vector<std::int32_t> entries(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) entries[static_cast<std::size_t>(i)] = entry(i);
  return makeBreaks(std::move(entries));
}

}  // namespace plain_model
