// Large and deep structures: freeing a gap buffer of a million pieces, ropes of a hundred
// thousand insertions and trees of a million levels without a stack that grows with them, and
// owner counts at their limit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/line_breaks_of.h"
#include "common/owner_count.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_node.h"
#include "rope/rope_verify.h"
#include "tests/support/stack_of_size.h"

namespace {


// Seventeen line feeds: two such pieces hold 34 entries, over the join limit, so no two of them
// are ever joined and every insertion adds a piece. All pieces share the one text and array.
TEST(DeepStructures, GapBufferOfAMillionPiecesIsFreedWithoutDeepStack) {
  const Text text = Text::copyOf(std::string(17, '\n'));
  const LineBreaks breaks = lineBreaksOf(text);
  constexpr std::int64_t Pieces = 1'000'000;
  GapBuffer buffer = emptyGapBuffer();
  for (std::int64_t i = 0; i < Pieces; ++i) buffer = insert(buffer, buffer.cursor, text, breaks);
  ASSERT_EQ(piecesBeforeGap(buffer), Pieces);
  ASSERT_EQ(buffer.lineCount, 17 * Pieces);
  EXPECT_EQ(text.rep()->owners, Pieces + 1);

  // Inserting at 0 walks the gap over every piece but the first: the result holds them on its
  // right, in new cells.
  GapBuffer moved = insert(buffer, 0, text, breaks);
  EXPECT_EQ(piecesBeforeGap(moved) + piecesAfterGap(moved), Pieces + 1);
  EXPECT_GE(piecesAfterGap(moved), Pieces - 1);
  EXPECT_EQ(verify(moved), "");

  // Each buffer's list of a million cells dies with it.
  onStackOf(SmallStackBytes, [&] {
    buffer = GapBuffer();
    moved = GapBuffer();
  });
  EXPECT_EQ(text.rep()->owners, 1u);
  EXPECT_EQ(breaks.rep()->owners, 1u);
}

// 129 line feeds never fit in a leaf beside anything, so every insertion adds a leaf; the one
// text is shared by all of them.
struct RopeGrowth {
  const char* name;
  std::function<std::int32_t(std::int64_t i, std::int32_t length)> position;
};

TEST(DeepStructures, RopeOfAHundredThousandInsertionsIsFreedWithoutDeepStack) {
  const Text text = Text::copyOf(std::string(129, '\n'));
  const LineBreaks breaks = lineBreaksOf(text);
  constexpr std::int64_t Insertions = 100'000;
  std::uint64_t state = 12345;
  auto next = [&state] { return state = state * 6364136223846793005u + 1442695040888963407u; };
  const RopeGrowth growths[] = {
      {"appending", [](std::int64_t, std::int32_t length) { return length; }},
      {"prepending", [](std::int64_t, std::int32_t) { return 0; }},
      {"at leaf boundaries at random",
       [&](std::int64_t, std::int32_t length) {
         return static_cast<std::int32_t>((next() >> 33) % (length / 129 + 1) * 129);
       }},
      {"anywhere at random",
       [&](std::int64_t, std::int32_t length) {
         return static_cast<std::int32_t>((next() >> 33) % (static_cast<std::uint64_t>(length) + 1));
       }},
  };
  for (const RopeGrowth& growth : growths) {
    SCOPED_TRACE(growth.name);
    LineRope rope;
    std::int32_t length = 0;
    std::vector<LineRope> older;  // every 10,000th version, freed after the newest
    for (std::int64_t i = 0; i < Insertions; ++i) {
      rope = insert(rope, text, breaks, growth.position(i, length));
      length += text.length();
      if (i % 10'000 == 0) older.push_back(rope);
    }
    const RopeCensus census = takeCensus(rope);
    ASSERT_EQ(census.characters, length);
    EXPECT_GE(census.leaves, Insertions);
    EXPECT_EQ(verify(rope), "");
    // These growths keep the tree shallow: an insertion's work goes with the height.
    const double bound = 4 * std::log2(static_cast<double>(census.leaves)) + 8;
    EXPECT_LE(census.height, bound) << "height " << census.height << " over " << census.leaves
                                    << " leaves";
    std::printf("%s: %lld leaves, height %lld, shallowest leaf %lld\n", growth.name,
                static_cast<long long>(census.leaves), static_cast<long long>(census.height),
                static_cast<long long>(census.minLeafDepth));
    onStackOf(SmallStackBytes, [&] {
      rope = LineRope();
      older.clear();
    });
  }
  EXPECT_EQ(text.rep()->owners, 1u);
}

// Texts that never join, put again and again at the middle of the text: each lands strictly
// inside a leaf, and the rebuilding rules add a level for nearly every insertion, so the height
// grows with the number of insertions (4,097 after 4,096) and the work of one insertion with it.
// That is the rules' own shape, kept as it is; what must hold is that so deep a rope is still
// built, read and freed correctly with a stack that does not grow with it (the descent and the
// way up keep their path on the heap beyond a small inline room).
TEST(DeepStructures, RopeMadeDeepByInsertionsAtTheMiddleNeedsNoDeepStack) {
  const Text text = Text::copyOf(std::string(700, 'a'));
  const LineBreaks breaks = lineBreaksOf(text);
  LineRope rope;
  LineRope half;
  std::int32_t length = 0;
  onStackOf(SmallStackBytes, [&] {
    for (int i = 0; i < 4096; ++i) {
      rope = insert(rope, text, breaks, length / 2);
      length += text.length();
      if (i == 2048) half = rope;
    }
  });
  // The test tooling reads it with a small stack too: it walks the tree with its path on the heap.
  onStackOf(SmallStackBytes, [&] {
    const RopeCensus census = takeCensus(rope);
    EXPECT_EQ(census.characters, length);
    EXPECT_EQ(census.height, 4097);
    EXPECT_EQ(verify(rope), "");
    const RopeCensus halfCensus = takeCensus(half);
    EXPECT_EQ(halfCensus.characters, 2049 * 700);
    EXPECT_EQ(static_cast<std::int64_t>(ropeLeaves(rope).size()), census.leaves);
    const std::string shape = describeShape(*half.root());
    std::int64_t leavesShown = 0;
    for (std::size_t at = shape.find("leaf("); at != std::string::npos;
         at = shape.find("leaf(", at + 1))
      ++leavesShown;
    EXPECT_EQ(leavesShown, halfCensus.leaves);
  });
  onStackOf(SmallStackBytes, [&] {
    rope = LineRope();
    half = LineRope();
  });
  EXPECT_EQ(text.rep()->owners, 1u);
}

// Trees far deeper than the rules build in a test's time (the middle insertions above add one
// level per insertion, and each descends the whole height), made by hand: a right-hand spine,
// whose every node frees two children, a left-hand one, and a zigzag of both, each freed with a
// small stack. Every leaf shares one text, which must be back to its one owner.
TEST(DeepStructures, TreeOfAMillionLevelsIsFreedWithoutDeepStack) {
  const Text text = Text::copyOf("x");
  enum class Turn { Right, Left, Zigzag };
  for (const Turn turn : {Turn::Right, Turn::Left, Turn::Zigzag}) {
    SCOPED_TRACE(static_cast<int>(turn));
    NodeRef root = makeLeaf(text, LineBreaks());
    for (int level = 0; level < 1'000'000; ++level) {
      NodeRef leaf = makeLeaf(text, LineBreaks());
      const bool right = turn == Turn::Right || (turn == Turn::Zigzag && level % 2 == 0);
      root = right ? makeBinaryWithCounts(1, 0, std::move(leaf), std::move(root))
                   : makeBinaryWithCounts(level + 1, 0, std::move(root), std::move(leaf));
    }
    onStackOf(SmallStackBytes, [&] { root = NodeRef(); });
    EXPECT_EQ(text.rep()->owners, 1u);
  }
}

// A handle copy at the largest count raises Overflow and leaves the count as it was: the block
// is neither freed early nor turned into one that lives for the whole run.
TEST(OwnerCounts, RetainAtTheLargestCountRaisesOverflowAndKeepsTheCount) {
  constexpr std::uint32_t Max = std::numeric_limits<std::uint32_t>::max();
  OwnerCount block{Max - 1};
  retainBlock(block);
  EXPECT_EQ(block.owners, Max);
  try {
    retainBlock(block);
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Overflow);
  }
  EXPECT_EQ(block.owners, Max);
  EXPECT_FALSE(releaseBlock(block));
  EXPECT_EQ(block.owners, Max - 1);

  // Through the handles of the structures: a copy of each, made at the largest count, fails.
  const Text text = Text::copyOf("abc");
  const LineBreaks breaks = LineBreaks::copyOf(std::vector<std::int32_t>{1});
  const PersistentList<Text> list = PersistentList<Text>::push(text, PersistentList<Text>());
  const NodeRef leaf = makeLeaf(text, breaks);
  struct Handle {
    const char* name;
    const OwnerCount* block;
    std::function<void()> copy;
  };
  const Handle handles[] = {
      {"text", text.rep(), [&] { Text copy = text; }},
      {"line-break array", breaks.rep(), [&] { LineBreaks copy = breaks; }},
      {"list cell", list.view().cell(), [&] { PersistentList<Text> copy = list; }},
      {"rope node", leaf.get(), [&] { NodeRef copy = leaf; }},
  };
  for (const Handle& handle : handles) {
    SCOPED_TRACE(handle.name);
    auto& owners = const_cast<OwnerCount*>(handle.block)->owners;
    const std::uint32_t before = owners;
    owners = Max;
    EXPECT_THROW(handle.copy(), Failure);
    EXPECT_EQ(owners, Max);
    owners = before;  // back to the true count, so the block is freed as usual
  }
}

// A join at the gap that replaces a first piece another buffer shares must leave the old cell to
// that buffer and give the rest one more owner: where the rest's count is at its largest, the
// insertion raises Overflow before it changes anything, instead of failing halfway through
// replacing the piece. Where the buffer alone holds the piece, its cell is replaced in place and
// the rest gains no owner: the same count then raises nothing.
TEST(OwnerCounts, ReplacingAFirstPieceBeforeACellAtTheLargestCount) {
  constexpr std::uint32_t Max = std::numeric_limits<std::uint32_t>::max();
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "the first piece shared" : "the first piece held alone");
    const Text ab = Text::copyOf("ab"), cs = Text::copyOf(std::string(1023, 'c'));
    GapBuffer buffer = insert(emptyGapBuffer(), 0, ab, lineBreaksOf(ab));
    buffer = insert(std::move(buffer), 2, cs, lineBreaksOf(cs));  // 1,025 characters: not joined
    const GapBuffer other = shared ? buffer : GapBuffer();         // shares the first cells
    const ListCell<Text>* first = buffer.leftTexts.view().cell();
    std::uint32_t& restOwners = first->next->owners;
    const std::uint32_t before = restOwners;
    restOwners = Max;
    const Text x = Text::copyOf("x");
    try {
      insertInPlace(buffer, 1025, x, lineBreaksOf(x));  // 1,023 + 1 characters: joined
      if (shared) ADD_FAILURE() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_TRUE(shared) << "a spurious failure";
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
    }
    EXPECT_EQ(restOwners, Max);
    restOwners = before;  // back to the true count, so the cells are freed as usual
    EXPECT_EQ(verify(buffer), "");
    if (shared) {
      EXPECT_EQ(buffer.leftTexts.view().cell(), first);
      EXPECT_EQ(buffer.cursor, 1025);
      EXPECT_EQ(gapText(buffer), "ab" + std::string(1023, 'c'));
    } else {
      EXPECT_EQ(buffer.cursor, 1026);
      EXPECT_EQ(gapText(buffer), "ab" + std::string(1023, 'c') + "x");
    }
  }
}

}  // namespace
