/*
 * Joins runs in two passes: the first checks and sums them, the second copies them into one block.
 */
#include "common/text_join.h"

#include <cstring>

namespace {

using text_join_detail::joinedLength;

void checkRun(const TextRun& run) {
  checkNewSize(run.length);
  if (run.length == 0) return;
  checkIndex(run.start, run.text->length());
  // The last character's index is checked, not the end: start 3 with length 2 checks 4, which a
  // text of 5 allows.
  checkIndex(checkedAdd(run.start, run.length) - 1, run.text->length());
}

}  // namespace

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
