// The generated trace table reproduces the recorded history's check values.
#include "trace/edit_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

std::int64_t countOf(std::string_view s, char c) { return std::count(s.begin(), s.end(), c); }

TEST(EditTraceTable, CheckValues) {
  std::int64_t nonEmpty = 0, characters = 0, lineFeeds = 0, tabs = 0, oneCharacter = 0;
  std::int64_t positionSum = 0;
  std::int32_t minPosition = EditTrace[0].position, maxPosition = EditTrace[0].position;
  // Addresses of the stored strings, against contents in `distinct`: the first set tells copies
  // apart, the second does not.
  std::set<const TextRep*> storage;
  std::set<std::string_view> distinct;
  for (const TracePatch& patch : EditTrace) {
    std::string_view s = patch.textView();
    storage.insert(&patch.textRep());
    distinct.insert(s);
    characters += static_cast<std::int64_t>(s.size());
    lineFeeds += countOf(s, '\n');
    tabs += countOf(s, '\t');
    // The comparison yields 0 or 1, so this counts the texts of length 1.
    oneCharacter += s.size() == 1;
    minPosition = std::min(minPosition, patch.position);
    maxPosition = std::max(maxPosition, patch.position);
    // Patches with empty text stay out of the position sum, though the minimum and maximum above
    // include them.
    if (!s.empty()) {
      ++nonEmpty;
      positionSum += patch.position;
    }
    for (char c : s)
      ASSERT_TRUE((c >= 32 && c <= 126) || c == '\t' || c == '\n') << int(c);
  }
  EXPECT_EQ(EditTraceLength, 19749);
  EXPECT_EQ(nonEmpty, 17786);
  EXPECT_EQ(EditTraceLength - nonEmpty, 1963);
  EXPECT_EQ(characters, 93984);
  EXPECT_EQ(lineFeeds, 3172);
  EXPECT_EQ(tabs, 6289);
  EXPECT_EQ(oneCharacter, 15773);
  EXPECT_EQ(minPosition, 0);
  EXPECT_EQ(maxPosition, 18568);
  EXPECT_EQ(positionSum, 81073859);
  // Equal texts share one stored string.
  EXPECT_EQ(distinct.size(), 557u);
  // A second stored copy of some text would raise this count above the number of distinct texts.
  EXPECT_EQ(storage.size(), 557u);
}

TEST(EditTraceTable, TellingRows) {
  struct Row {
    int index;
    std::int32_t position;
    std::size_t length;
    std::int64_t lineFeeds;
  };
  std::vector<Row> rows = {{0, 0, 1406, 69},     {11, 0, 1354, 69},     {13, 8, 10, 0},
                           {14, 8, 0, 0},        {17372, 0, 14888, 531}, {19747, 2362, 61, 3},
                           {19748, 2361, 0, 0}};
  // Rows 1 to 10 each insert one character at the next position, 7 up to 16.
  for (int i = 1; i <= 10; ++i) rows.push_back({i, 6 + i, 1, 0});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    const TracePatch& patch = EditTrace[row.index];
    EXPECT_EQ(patch.position, row.position);
    EXPECT_EQ(patch.textView().size(), row.length);
    EXPECT_EQ(countOf(patch.textView(), '\n'), row.lineFeeds);
  }
  std::size_t longest = 0;
  for (const TracePatch& patch : EditTrace) longest = std::max(longest, patch.textView().size());
  // This is the length of row 17372 above, so no other patch is longer.
  EXPECT_EQ(longest, 14888u);
}

// Applies the patches to a plain string, with no rope or gap buffer involved. Nothing is ever
// removed, so the final size must equal the sum of all patch lengths, 93984.
TEST(EditTraceTable, PlainReplayReachesTheFinalText) {
  std::string text;
  for (int i = 0; i < EditTraceLength; ++i) {
    const TracePatch& patch = EditTrace[i];
    // Fatal checks, because a negative position would turn into a huge unsigned one, and `insert`
    // throws when the position is past the end.
    ASSERT_GE(patch.position, 0);
    ASSERT_LE(static_cast<std::size_t>(patch.position), text.size());
    text.insert(static_cast<std::size_t>(patch.position), patch.textView());
    // The 1406 characters of row 0 plus ten single ones make 1416; row 11 then adds 1354, giving
    // 2770.
    if (i == 10) {
      EXPECT_EQ(text.size(), 1416u);
    }
    if (i == 11) {
      EXPECT_EQ(text.size(), 2770u);
    }
  }
  EXPECT_EQ(text.size(), 93984u);
  EXPECT_EQ(countOf(text, '\n'), 3172);
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
