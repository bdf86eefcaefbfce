// The replay of the built-in trace into the gap buffer: the first patches step by step, the
// final buffer and every path and assembly counter, the text against a plain string, the
// invariants after every insertion, and old buffers left intact by later insertions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_probe.h"
#include "gap/gap_verify.h"
#include "trace/replay_loop.h"
#include "tests/support/rule_printing.h"

namespace {

std::vector<std::int32_t> entriesOf(const LineBreaks& breaks) {
  return {breaks.entries().begin(), breaks.entries().end()};
}

std::vector<std::int32_t> pieceLengths(const GapBuffer& buffer) {
  std::vector<std::int32_t> lengths;
  for (const GapPiece& piece : gapPieces(buffer)) lengths.push_back(piece.text.length());
  return lengths;
}

TEST(GapReplay, FirstTwelvePatches) {
  GapBuffer buffer = emptyGapBuffer();
  auto replayRange = [&buffer](std::int32_t from, std::int32_t to) {
    replayTrace(buffer, std::span(EditTrace + from, EditTrace + to),
                [](const GapBuffer& b, std::int32_t position, const Text& text,
                   const LineBreaks& textBreaks) { return insert(b, position, text, textBreaks); });
    EXPECT_EQ(verify(buffer), "");
  };
  ASSERT_EQ(EditTrace[0].position, 0);
  replayRange(0, 1);
  EXPECT_EQ(buffer.cursor, 1406);
  EXPECT_EQ(buffer.lineCount, 69);
  EXPECT_EQ(pieceLengths(buffer), std::vector<std::int32_t>{1406});
  // One character at 7 inside a piece too long for one piece: it joins the prefix.
  replayRange(1, 2);
  EXPECT_EQ(buffer.cursor, 8);
  EXPECT_EQ(buffer.lineCount, 0);
  EXPECT_EQ(piecesBeforeGap(buffer), 1);
  EXPECT_EQ(pieceLengths(buffer), (std::vector<std::int32_t>{8, 1399}));
  // Nine characters typed at the gap, each joined to the piece before it.
  replayRange(2, 11);
  EXPECT_EQ(buffer.cursor, 17);
  EXPECT_EQ(pieceLengths(buffer), (std::vector<std::int32_t>{17, 1399}));
  // 1,354 characters at 0: too long to join the 17-character piece, so they go behind it.
  replayRange(11, 12);
  EXPECT_EQ(buffer.cursor, 1371);
  EXPECT_EQ(buffer.lineCount, 69);
  EXPECT_EQ(piecesBeforeGap(buffer), 2);
  EXPECT_EQ(pieceLengths(buffer), (std::vector<std::int32_t>{1354, 17, 1399}));
}

// The whole replay with the counters on, checked against the plain insertion of every patch
// into a string and against the buffer's invariants after every insertion.
class GapFullReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string expected;
    std::int64_t insertions = 0;
    GapBuffer buffer = emptyGapBuffer();
    replayEditTrace(buffer, [&](const GapBuffer& b, std::int32_t position, const Text& text,
                                const LineBreaks& textBreaks) {
      GapBuffer next = insert(b, position, text, textBreaks, CountingGapProbe{&counters_});
      if (std::string broken = verify(next); !broken.empty() && firstBroken_.empty())
        firstBroken_ = "after insertion " + std::to_string(insertions) + ": " + broken;
      expected.insert(static_cast<std::size_t>(position), text.view());
      ++insertions;
      return next;
    });
    final_ = new GapBuffer(std::move(buffer));
    expected_ = new std::string(std::move(expected));
    insertions_ = insertions;
  }
  static void TearDownTestSuite() {
    delete final_;
    delete expected_;
  }

  static inline GapCounters counters_;
  static inline std::string firstBroken_;
  static inline GapBuffer* final_ = nullptr;
  static inline std::string* expected_ = nullptr;
  static inline std::int64_t insertions_ = 0;
};

TEST_F(GapFullReplay, InvariantsHoldAfterEveryInsertion) {
  EXPECT_EQ(insertions_, 17786);
  EXPECT_EQ(firstBroken_, "");
}

TEST_F(GapFullReplay, TextAndArraysMatchThePlainInsertion) {
  EXPECT_EQ(gapText(*final_), *expected_);
  EXPECT_EQ(expected_->size(), 93984u);
  // The trace holds no carriage return, so no break is lost or doubled at a cut or join.
  for (const GapPiece& piece : gapPieces(*final_))
    ASSERT_EQ(entriesOf(piece.breaks), entriesOf(lineBreaksOf(piece.text)));
}

TEST_F(GapFullReplay, FinalBuffer) {
  const std::vector<GapPiece> pieces = gapPieces(*final_);
  std::int64_t entries = 0, longest = 0, largest = 0;
  for (const GapPiece& piece : pieces) {
    entries += piece.breaks.count();
    longest = std::max<std::int64_t>(longest, piece.text.length());
    largest = std::max<std::int64_t>(largest, piece.breaks.count());
  }
  EXPECT_EQ(pieces.size(), 136u);
  EXPECT_EQ(piecesBeforeGap(*final_), 3);
  EXPECT_EQ(piecesAfterGap(*final_), 133);
  EXPECT_EQ(final_->cursor, 1852);
  EXPECT_EQ(final_->lineCount, 59);
  EXPECT_EQ(entries, 3172);
  EXPECT_EQ(longest, 9798);
  EXPECT_EQ(largest, 359);
}

TEST_F(GapFullReplay, PathsByDirectionAndAtTheGap) {
  struct Row {
    GapPath right, left;
    std::int64_t rightCount, leftCount;
  };
  const Row rows[] = {
      {GapPath::RightPassJoin, GapPath::LeftPassJoin, 87, 33},
      {GapPath::RightPassPush, GapPath::LeftPassPush, 483, 546},
      {GapPath::RightEndJoin, GapPath::LeftStartJoin, 7, 7},
      {GapPath::RightEndNew, GapPath::LeftStartNew, 1, 5},
      {GapPath::RightCutOne, GapPath::LeftCutOne, 7201, 9705},
      {GapPath::RightCutPrefix, GapPath::LeftCutPrefix, 46, 63},
      {GapPath::RightCutSuffix, GapPath::LeftCutSuffix, 16, 84},
      {GapPath::RightCutThree, GapPath::LeftCutThree, 7, 9},
      {GapPath::RightBeyondEnd, GapPath::LeftBeforeStart, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(counters_.pathCount(row.right), row.rightCount) << static_cast<int>(row.right);
    EXPECT_EQ(counters_.pathCount(row.left), row.leftCount) << static_cast<int>(row.left);
  }
  EXPECT_EQ(counters_.pathCount(GapPath::GapEmpty), 1);
  EXPECT_EQ(counters_.pathCount(GapPath::GapJoin), 626);
  EXPECT_EQ(counters_.pathCount(GapPath::GapNew), 8);
}

TEST_F(GapFullReplay, Assemblies) {
  struct Row {
    BreakRecipeKind kind;
    std::int64_t count;
  };
  const Row rows[] = {
      {BreakRecipeKind::Splice, 16885}, {BreakRecipeKind::Concat, 760},
      {BreakRecipeKind::ConcatHead, 104}, {BreakRecipeKind::TailAfter, 104},
      {BreakRecipeKind::ConcatTail, 100}, {BreakRecipeKind::ShiftUp, 26},
      {BreakRecipeKind::TailFrom, 16}, {BreakRecipeKind::ShiftDown, 5},
  };
  for (const Row& row : rows)
    EXPECT_EQ(counters_.assemblyCount(row.kind), row.count) << static_cast<int>(row.kind);
  EXPECT_EQ(counters_.totalAssemblies(), 18000);
  EXPECT_EQ(counters_.emptyAssemblies, 86);
  EXPECT_EQ(counters_.largestAssembly, 473);
}

// The programs' replay: every insertion turns the one buffer into its successor in place. It
// must end with exactly the buffer the persistent replay ends with, keeping the invariants at
// every step.
TEST_F(GapFullReplay, InPlaceReplayEndsWithTheSameBuffer) {
  GapBuffer buffer = emptyGapBuffer();
  std::string firstBroken;
  std::int64_t insertions = 0;
  for (const TracePatch& patch : EditTrace) {
    const Text text = patch.text();
    if (text.empty()) continue;
    const LineBreaks textBreaks = lineBreaksOf(text);
    buffer = insert(std::move(buffer), patch.position, text, textBreaks);
    if (std::string broken = verify(buffer); !broken.empty() && firstBroken.empty())
      firstBroken = "after insertion " + std::to_string(insertions) + ": " + broken;
    ++insertions;
  }
  EXPECT_EQ(firstBroken, "");
  EXPECT_EQ(buffer.cursor, final_->cursor);
  EXPECT_EQ(buffer.lineCount, final_->lineCount);
  const std::vector<GapPiece> inPlace = gapPieces(buffer), persistent = gapPieces(*final_);
  ASSERT_EQ(inPlace.size(), persistent.size());
  for (std::size_t i = 0; i < inPlace.size(); ++i) {
    ASSERT_EQ(inPlace[i].text.view(), persistent[i].text.view()) << "piece " << i;
    ASSERT_EQ(entriesOf(inPlace[i].breaks), entriesOf(persistent[i].breaks)) << "piece " << i;
  }
  EXPECT_EQ(piecesBeforeGap(buffer), piecesBeforeGap(*final_));
}

// The cells of one side's lists, element for element: the text's cell and the array's.
struct PieceCells {
  const void* text;
  const void* breaks;
  bool operator==(const PieceCells&) const = default;
};

// Every piece's cells, by the storage of its text (each piece's text is its own).
std::map<const TextRep*, PieceCells> cellsByText(const GapBuffer& buffer) {
  std::map<const TextRep*, PieceCells> cells;
  const auto add = [&cells](ListView<Text> texts, ListView<LineBreaks> breaks) {
    for (; !texts.empty(); texts = texts.rest(), breaks = breaks.rest())
      cells[texts.first().rep()] = {texts.cell(), breaks.cell()};
  };
  add(buffer.leftTexts.view(), buffer.leftBreaks.view());
  add(buffer.rightTexts.view(), buffer.rightBreaks.view());
  return cells;
}

using gap_detail::BreaksList;
using gap_detail::TextList;

PieceCells firstCells(const TextList& texts, const BreaksList& breaks) {
  return {texts.view().cell(), breaks.view().cell()};
}

// The programs' replay changes the buffer where it stands, and the cells show it: building
// beside the buffer makes the same pieces, so nothing else tells the two apart. A piece that an
// insertion leaves as it was stays in its cells, whether it stayed on its side or passed the
// gap. The piece next to the gap on S's side gives its cells to the piece that takes its place:
// joined with the text, cut with it into one piece, or the part of a cut that stays on S's side
// (behind the text where that goes in a piece of its own); and a text put behind it takes its
// cells, S going in front of it in new ones.
TEST(GapReplay, InPlaceInsertionsKeepTheCellsTheyReuse) {
  struct Replacing {
    GapPath path;
    bool leftSide;  // S's side
    bool second;    // S's cells now hold the second piece there, not the first
    bool sMovesInFront;
  };
  constexpr Replacing Paths[] = {
      {GapPath::GapJoin, true, false, false},        {GapPath::LeftStartJoin, true, false, false},
      {GapPath::LeftCutOne, true, false, false},     {GapPath::LeftCutPrefix, true, false, false},
      {GapPath::LeftCutSuffix, true, false, false},  {GapPath::LeftCutThree, true, true, false},
      {GapPath::LeftStartNew, true, true, true},     {GapPath::RightEndJoin, false, false, false},
      {GapPath::RightCutOne, false, false, false},   {GapPath::RightCutPrefix, false, false, false},
      {GapPath::RightCutSuffix, false, false, false}, {GapPath::RightCutThree, false, false, false},
      {GapPath::RightEndNew, false, true, true},
  };
  constexpr GapPath Passes[] = {GapPath::RightPassJoin, GapPath::RightPassPush,
                                GapPath::LeftPassJoin, GapPath::LeftPassPush};
  GapBuffer buffer = emptyGapBuffer();
  std::int64_t insertions = 0, replacing = 0;
  std::string firstFault;
  const auto fault = [&](const std::string& what) {
    if (firstFault.empty()) firstFault = "insertion " + std::to_string(insertions) + ": " + what;
  };
  for (const TracePatch& patch : EditTrace) {
    const Text text = patch.text();
    if (text.empty()) continue;
    const std::map<const TextRep*, PieceCells> before = cellsByText(buffer);
    const PieceCells leftFirst = firstCells(buffer.leftTexts, buffer.leftBreaks);
    const PieceCells rightFirst = firstCells(buffer.rightTexts, buffer.rightBreaks);
    GapCounters counters;
    insertInPlace(buffer, patch.position, text, lineBreaksOf(text), CountingGapProbe{&counters});
    const bool walked = std::ranges::any_of(Passes, [&](GapPath p) {
      return counters.pathCount(p) > 0;
    });
    const TextRep* movedInFront = nullptr;
    for (const Replacing& r : Paths) {
      if (counters.pathCount(r.path) == 0) continue;
      const TextList& texts = r.leftSide ? buffer.leftTexts : buffer.rightTexts;
      const BreaksList& breaks = r.leftSide ? buffer.leftBreaks : buffer.rightBreaks;
      if (r.sMovesInFront) movedInFront = texts.first().rep();
      if (walked) continue;  // S is then a piece the walk brought to the gap
      ++replacing;
      const PieceCells now = r.second ? PieceCells{texts.view().rest().cell(),
                                                   breaks.view().rest().cell()}
                                      : firstCells(texts, breaks);
      if (!(now == (r.leftSide ? leftFirst : rightFirst)))
        fault(std::string(gapPathName(r.path)) + " did not reuse the cells of S");
    }
    for (const auto& [rep, cells] : cellsByText(buffer))
      if (auto old = before.find(rep);
          rep != movedInFront && old != before.end() && !(old->second == cells))
        fault("a piece it left as it was went into new cells");
    ++insertions;
  }
  EXPECT_EQ(firstFault, "");
  EXPECT_GT(replacing, insertions / 2);
}

// Buffers kept along the replay still hold, entry for entry, what they held when they were
// made, after thousands of later insertions into their descendants.
TEST(GapReplay, OlderBuffersStayUnchanged) {
  struct Snapshot {
    GapBuffer buffer;
    std::int32_t cursor, lineCount;
    std::vector<std::string> texts;
    std::vector<std::vector<std::int32_t>> arrays;
  };
  auto snapshotOf = [](const GapBuffer& buffer) {
    Snapshot s{buffer, buffer.cursor, buffer.lineCount, {}, {}};
    for (const GapPiece& piece : gapPieces(buffer)) {
      s.texts.emplace_back(piece.text.view());
      s.arrays.push_back(entriesOf(piece.breaks));
    }
    return s;
  };
  std::vector<Snapshot> kept;
  std::int64_t insertions = 0;
  GapBuffer buffer = emptyGapBuffer();
  replayEditTrace(buffer, [&](const GapBuffer& b, std::int32_t position, const Text& text,
                              const LineBreaks& textBreaks) {
    if (insertions++ % 1500 == 0) kept.push_back(snapshotOf(b));
    return insert(b, position, text, textBreaks);
  });
  ASSERT_EQ(kept.size(), 12u);
  for (const Snapshot& s : kept) {
    const Snapshot now = snapshotOf(s.buffer);
    EXPECT_EQ(now.cursor, s.cursor);
    EXPECT_EQ(now.lineCount, s.lineCount);
    EXPECT_EQ(now.texts, s.texts);
    EXPECT_EQ(now.arrays, s.arrays);
    EXPECT_EQ(verify(s.buffer), "");
  }
}

}  // namespace
