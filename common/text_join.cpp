#include "common/text_join.h"

#include <cstring>

namespace {

// Requires sum < 2^31 (`Size`); computed wide so that it cannot wrap.
std::int32_t joinedLength(std::int64_t sum) {
  if (sum > MaxSequenceLength) [[unlikely]]
    raiseSize();
  return static_cast<std::int32_t>(sum);
}

void checkRun(const TextRun& run) {
  checkNewSize(run.length);
  if (run.length == 0) return;
  checkIndex(run.start, run.text->length());
  checkIndex(checkedAdd(run.start, run.length) - 1, run.text->length());
}

}  // namespace

Text joinTexts(const Text& first, const Text& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  const std::int32_t length =
      joinedLength(std::int64_t{first.length()} + std::int64_t{second.length()});
  char* chars;
  Text joined = Text::allocate(length, chars);
  std::memcpy(chars, first.data(), static_cast<std::size_t>(first.length()));
  std::memcpy(chars + first.length(), second.data(), static_cast<std::size_t>(second.length()));
  return joined;
}

Text joinTextList(std::initializer_list<TextRun> runs) {
  if (runs.size() == 0) return Text();
  if (runs.size() == 1 && runs.begin()->isWhole()) return *runs.begin()->text;
  std::int64_t sum = 0;
  for (const TextRun& run : runs) {
    checkRun(run);
    sum += run.length;
  }
  char* chars;
  Text joined = Text::allocate(joinedLength(sum), chars);
  for (const TextRun& run : runs) {
    std::memcpy(chars, run.text->data() + run.start, static_cast<std::size_t>(run.length));
    chars += run.length;
  }
  return joined;
}
