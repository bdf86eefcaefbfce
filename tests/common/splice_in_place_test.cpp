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

// Every count around the steps of four and eight, every cut among the entries: in place, the
// splice moves each entry once, as the copy into another array moves it.
TEST(SpliceInPlace, EntriesFromTheCutOnMoveOnceEveryWay) {
  for (const auto& way : splice_in_place_detail::inPlaceWaysThisProcessorRuns()) {
    SCOPED_TRACE(way.name);
    for (std::int32_t count = 0; count <= 40; ++count) {
      std::vector<std::int32_t> entries(static_cast<std::size_t>(count));
      for (std::int32_t j = 0; j < count; ++j) entries[static_cast<std::size_t>(j)] = 3 * j + 1;
      for (std::int32_t cut = 0; cut <= 3 * count + 2; ++cut) {
        std::vector<std::int32_t> expected = entries;
        for (std::int32_t& e : expected) e += e < cut ? 0 : 5;
        std::vector<std::int32_t> moved = entries;
        moved.push_back(-7);  // a guard the move must not touch
        // Five characters put at `cut`, with nothing after it: the entries alone move.
        std::string chars(static_cast<std::size_t>(cut) + 5, '.');
        way.splice(chars.data(), static_cast<std::size_t>(cut), 0, "xxxxx", 5, moved.data(),
                   static_cast<std::size_t>(count));
        ASSERT_EQ(moved.back(), -7) << "count " << count << ", cut " << cut;
        moved.pop_back();
        ASSERT_EQ(moved, expected) << "count " << count << ", cut " << cut;
      }
    }
  }
}

// The characters after the cut move up by the text, the text is written, and nothing outside
// the result is touched, for every length around the steps of the moves (up to 128 bytes at once,
// then 128 at a time from the top down), every way.
TEST(SpliceInPlace, CharactersAfterTheCutMoveUpEveryWay) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (std::size_t n : {95, 96, 97, 127, 128, 129, 130, 255, 256, 257, 383, 384, 385, 1000})
    lengths.push_back(n);
  std::string piece;
  for (int i = 0; i < 1100; ++i) piece += static_cast<char>('A' + i % 23);
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t Guard = 40;
  for (const auto& way : splice_in_place_detail::inPlaceWaysThisProcessorRuns()) {
    SCOPED_TRACE(way.name);
    for (std::size_t head : {0, 1, 5, 64, 129})
      for (std::size_t middle : {1, 2, 3, 7, 16, 33})
        for (std::size_t tail : lengths) {
          std::string buffer(Guard + head + tail + middle + Guard, '#');
          buffer.replace(Guard, head + tail, piece, 0, head + tail);
          way.splice(buffer.data() + Guard, head, tail, text.data(), middle, nullptr, 0);
          const std::string expected = std::string(Guard, '#') + piece.substr(0, head) +
                                       text.substr(0, middle) + piece.substr(head, tail) +
                                       std::string(Guard, '#');
          ASSERT_EQ(buffer, expected) << "head " << head << ", middle " << middle << ", tail "
                                      << tail;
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
