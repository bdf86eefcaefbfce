// The whole editing trace replayed into the rope: the final rope, the rules taken on the way,
// and the first insertions step by step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rope_test_support.h"
#include "trace/replay_loop.h"

using namespace rope_test;

namespace {

struct ProbedReplay {
  LineRope rope;
  RopeCounters counters;
};

const ProbedReplay& fullReplay() {
  static const ProbedReplay replay = [] {
    ProbedReplay r;
    replayEditTrace(r.rope, [&](const LineRope& rope, std::int32_t position, const Text& t,
                                const LineBreaks& breaks) {
      return insert(rope, t, breaks, position, CountingProbe{&r.counters});
    });
    return r;
  }();
  return replay;
}

std::vector<std::int32_t> entries(const LineBreaks& b) {
  return {b.entries().begin(), b.entries().end()};
}

// The non-empty patches of the trace, in order.
std::vector<const TracePatch*> insertions() {
  std::vector<const TracePatch*> all;
  for (const TracePatch& patch : EditTrace)
    if (patch.textRep().length > 0) all.push_back(&patch);
  return all;
}

}  // namespace

TEST(RopeReplay, FinalRope) {
  const LineRope& rope = fullReplay().rope;
  const RopeCensus census = takeCensus(rope);
  EXPECT_EQ(census.characters, 93984);
  EXPECT_EQ(census.lineBreakEntries, 3172);
  EXPECT_EQ(census.leaves, 328);
  EXPECT_EQ(census.binaryNodes, 327);
  EXPECT_EQ(census.unaryNodes, 104);
  EXPECT_EQ(census.unaryWithUnaryChild, 1);
  EXPECT_EQ(census.temporaryNodes, 0);
  EXPECT_EQ(census.height, 12);
  EXPECT_EQ(census.minLeafDepth, 7);
  EXPECT_EQ(census.longestLeaf, 9798);
  EXPECT_EQ(census.largestArray, 359);
  ASSERT_EQ(rope.root().kind(), NodeKind::Binary);
  EXPECT_EQ(asBinary(*rope.root()).leftChars, 72856);
  EXPECT_EQ(asBinary(*rope.root()).leftLineBreaks, 2413);
  EXPECT_EQ(measure(*rope.root()).chars, 93984);
  EXPECT_EQ(measure(*rope.root()).lineBreaks, 3172);
  EXPECT_EQ(verify(rope), "");

  const std::vector<LeafView> leaves = ropeLeaves(rope);
  ASSERT_FALSE(leaves.empty());
  EXPECT_EQ(leaves.back().text.length(), 0);  // the empty leaf of the initial rope, still last
  for (const LeafView& leaf : leaves) {
    EXPECT_EQ(entries(leaf.lineBreaks), entries(lineBreaksOf(leaf.text)));
    EXPECT_GE(leaf.depth, 7);
    EXPECT_LE(leaf.depth, 12);
  }
}

TEST(RopeReplay, RulesTakenOnTheWay) {
  const RopeCounters& c = fullReplay().counters;
  EXPECT_EQ(c.leafCase(LeafCase::M1), 17327);
  EXPECT_EQ(c.leafCase(LeafCase::M2), 112);
  EXPECT_EQ(c.leafCase(LeafCase::M3), 89);
  EXPECT_EQ(c.leafCase(LeafCase::M4), 13);
  EXPECT_EQ(c.leafCase(LeafCase::S1), 91);
  EXPECT_EQ(c.leafCase(LeafCase::S2), 154);
  EXPECT_EQ(c.leafCase(LeafCase::E1), 0);
  EXPECT_EQ(c.leafCase(LeafCase::E2), 0);
  EXPECT_EQ(c.joinsAfterLeft, 33);
  EXPECT_EQ(c.joinsAfterRight, 21);
  EXPECT_EQ(c.mergedUnaryAtRoot, 0);
}

TEST(RopeReplay, TextEqualsPlainInsertion) {
  std::string plain;
  for (const TracePatch* patch : insertions())
    plain.insert(static_cast<std::size_t>(patch->position), patch->textView());
  EXPECT_EQ(plain.size(), 93984u);
  EXPECT_EQ(ropeText(fullReplay().rope), plain);
}

// Every intermediate rope keeps the invariants and grows by exactly the inserted text; older
// ropes kept along the way are unchanged at the end.
TEST(RopeReplay, EveryStepKeepsTheInvariants) {
  struct Kept {
    LineRope rope;
    std::string text;
    std::string shape;
  };
  std::vector<Kept> kept;
  LineRope rope;
  std::int64_t chars = 0, breaks = 0, step = 0;
  for (const TracePatch* patch : insertions()) {
    const Text t = patch->text();
    const LineBreaks b = lineBreaksOf(t);
    rope = insert(rope, t, b, patch->position);
    chars += t.length();
    breaks += b.count();
    const RopeMeasure m = measure(*rope.root());
    ASSERT_EQ(m.chars, chars) << "step " << step;
    ASSERT_EQ(m.lineBreaks, breaks) << "step " << step;
    ASSERT_EQ(verify(rope), "") << "step " << step;
    if (step % 1000 == 0) kept.push_back({rope, ropeText(rope), counts(rope.root())});
    ++step;
  }
  for (const Kept& k : kept) {
    EXPECT_EQ(ropeText(k.rope), k.text);
    EXPECT_EQ(counts(k.rope.root()), k.shape);
  }
}

// The first three insertions of the trace, each shape exact.
TEST(RopeReplay, FirstThreeInsertions) {
  const std::vector<const TracePatch*> patches = insertions();
  const LineRope empty;
  auto step = [](const LineRope& rope, const TracePatch& patch, const char* top, const char* root) {
    const Text t = patch.text();
    const LineBreaks b = lineBreaksOf(t);
    const ProbedInsertion<NoProbe> ins{{t, b, t.length(), b.count()}, {}};
    InsertResult result;
    insertInto(*rope.root(), patch.position, ins, result);
    EXPECT_EQ(result.outcome, InsertOutcome::Split);
    EXPECT_EQ(counts(result.node), top);
    LineRope next(resolveRoot(std::move(result)));
    EXPECT_EQ(counts(next.root()), root);
    EXPECT_EQ(verify(next), "");
    return next;
  };
  ASSERT_EQ(patches[0]->position, 0);
  ASSERT_EQ(patches[1]->textView(), " ");
  ASSERT_EQ(patches[1]->position, 7);
  ASSERT_EQ(patches[2]->textView(), "l");
  ASSERT_EQ(patches[2]->position, 8);

  const LineRope first =
      step(empty, *patches[0], "pair(1406/69, 0/0)", "B[1406/69](leaf(1406/69), leaf(0/0))");
  // The trace's text is the leaf's text itself, not a copy.
  EXPECT_EQ(asLeaf(*asBinary(*first.root()).left).text.rep(), &patches[0]->textRep());
  const LineRope second = step(first, *patches[1], "T(leaf(8/0), leaf(1399/69), leaf(0/0))",
                               "B[1407/69](B[8/0](leaf(8/0), leaf(1399/69)), U(leaf(0/0)))");
  const Leaf& cut = asLeaf(*asBinary(*asBinary(*second.root()).left).right);
  EXPECT_EQ(cut.lineBreaks.at(0), 1);
  const LineRope third =
      step(second, *patches[2],
           "B[9/0](B[8/0](leaf(8/0), leaf(1/0)), B[1399/69](leaf(1399/69), leaf(0/0)))",
           "B[9/0](B[8/0](leaf(8/0), leaf(1/0)), B[1399/69](leaf(1399/69), leaf(0/0)))");
  EXPECT_EQ(ropeText(third).substr(0, 9), ropeText(first).substr(0, 7) + " l");
}
