// A text put into a text and array in their own blocks: the entries from the cut on moved in
// place every way this processor can, and a splice in place taken back to the very bytes and
// counts it started from.
#include "common/splice_in_place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"

namespace {

std::vector<std::int32_t> entriesOf(const LineBreaks& breaks) {
  return {breaks.entries().begin(), breaks.entries().end()};
}

// Every count around the steps of four, eight and sixteen, every cut among the entries: in place,
// each entry moves once, as the copy into another array moves it.
TEST(SpliceInPlace, EntriesFromTheCutOnMoveOnceEveryWay) {
  for (const auto& way : splice_in_place_detail::shiftEntriesWaysThisProcessorRuns()) {
    SCOPED_TRACE(way.name);
    for (std::int32_t count = 0; count <= 40; ++count) {
      std::vector<std::int32_t> entries(static_cast<std::size_t>(count));
      for (std::int32_t j = 0; j < count; ++j) entries[static_cast<std::size_t>(j)] = 3 * j + 1;
      for (std::int32_t cut = 0; cut <= 3 * count + 2; ++cut) {
        std::vector<std::int32_t> expected = entries;
        for (std::int32_t& e : expected) e += e < cut ? 0 : 5;
        std::vector<std::int32_t> moved = entries;
        moved.push_back(-7);  // a guard the move must not touch
        way.shift(moved.data(), moved.data(), static_cast<std::size_t>(count), cut, 5);
        ASSERT_EQ(moved.back(), -7) << "count " << count << ", cut " << cut;
        moved.pop_back();
        ASSERT_EQ(moved, expected) << "count " << count << ", cut " << cut;
      }
    }
  }
}

// The splice gives the text and array the rule names, and `unspliceInPlace` gives back the text
// and array it started from, with and without line breaks in the inserted text, at the start,
// inside and at the end. (Away from a CR/LF seam, where the rule's array is not the scan of the
// spliced text that the test compares with.)
TEST(SpliceInPlace, TakenBackToWhatItWas) {
  const std::string start = "ab\ncd\r\nef\ngh\nij\nkl\nmn\nop\nqr\n";
  struct Case {
    std::int32_t at;
    std::string inserted;
  };
  for (const Case& c : {Case{0, "x"}, Case{4, "x"}, Case{4, "x\ny"}, Case{8, "\n"},
                        Case{static_cast<std::int32_t>(start.size()), "zz"}}) {
    SCOPED_TRACE("at " + std::to_string(c.at) + ", " + std::to_string(c.inserted.size()) +
                 " characters");
    Text text = Text::copyOf(start);
    LineBreaks breaks = lineBreaksOf(text);
    const Text inserted = Text::copyOf(c.inserted);
    const LineBreaks insertedBreaks = lineBreaksOf(inserted);
    const std::int32_t n = text.length(), k = breaks.count();
    const TextEdit chars = text.editInPlace(n + inserted.length());
    const LineBreaksEdit entries = breaks.editInPlace(k + insertedBreaks.count());
    ASSERT_TRUE(chars && entries);
    const SpliceInPlace splice = spliceInPlace(chars, n, entries, k, c.at, inserted, insertedBreaks);
    const std::string spliced =
        start.substr(0, static_cast<std::size_t>(c.at)) + c.inserted + start.substr(c.at);
    EXPECT_EQ(text.view(), spliced);
    EXPECT_EQ(entriesOf(breaks), entriesOf(lineBreaksOf(spliced)));
    unspliceInPlace(chars, entries, splice);
    EXPECT_EQ(text.view(), start);
    EXPECT_EQ(entriesOf(breaks), entriesOf(lineBreaksOf(start)));
  }
}

}  // namespace
