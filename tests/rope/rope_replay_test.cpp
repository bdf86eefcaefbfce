// The whole editing trace replayed into the rope: the final rope, the rules taken on the way,
// and the first insertions step by step.
#include <gtest/gtest.h>

#include <algorithm>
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
      return insert(rope, t, breaks, position, CountingRopeProbe{&r.counters});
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

// The nodes from the root down to the leaf that the insertion's own descent lands in for
// `position`, taken as for a rope others share, so that it writes no count.
std::vector<const RopeNode*> pathTo(const LineRope& rope, std::int32_t position) {
  const Text none;
  const LineBreaks noBreaks;
  DescentPath path;
  LineRope shared = rope;  // a second handle: the descent changes nothing
  const rope_detail::Landing landing =
      rope_detail::descend(*rope_detail::RootSlot::of(shared).mutableNode(), position, path,
                           false, {none, noBreaks, 0, 0});
  std::vector<const RopeNode*> nodes;
  for (const DescentStep* step = path.begin(); step != landing.top; ++step)
    nodes.push_back(&step->node());
  nodes.push_back(landing.leaf);
  return nodes;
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
  EXPECT_EQ(c.joinsAfterLeft(), 33);
  EXPECT_EQ(c.joinsAfterRight(), 21);
  EXPECT_EQ(c.mergedUnaryAtRoot(), 0);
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
    const HeldResult result = resultAtRoot(rope, patch.position, t);
    EXPECT_EQ(result.outcome, InsertOutcome::Split);
    EXPECT_EQ(counts(result.node), top);
    const LineRope next = insert(rope, t, lineBreaksOf(t), patch.position);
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

// The programs' replay: every insertion turns the one rope into its successor in place. It must
// end with exactly the rope the persistent replay ends with -- every leaf at the same depth with
// the same text and array -- having taken the same rules, with the invariants at every step.
TEST(RopeReplay, InPlaceReplayEndsWithTheSameRope) {
  LineRope rope;
  RopeCounters counters;
  std::int64_t step = 0;
  std::string firstBroken;
  for (const TracePatch* patch : insertions()) {
    const Text t = patch->text();
    const LineBreaks b = lineBreaksOf(t);
    insertInPlace(rope, t, b, patch->position, CountingRopeProbe{&counters});
    if (std::string broken = verify(rope); !broken.empty() && firstBroken.empty())
      firstBroken = "after insertion " + std::to_string(step) + ": " + broken;
    ++step;
  }
  EXPECT_EQ(firstBroken, "");
  const ProbedReplay& persistent = fullReplay();
  EXPECT_EQ(counts(rope.root()), counts(persistent.rope.root()));
  const std::vector<LeafView> inPlace = ropeLeaves(rope), built = ropeLeaves(persistent.rope);
  ASSERT_EQ(inPlace.size(), built.size());
  for (std::size_t i = 0; i < inPlace.size(); ++i) {
    ASSERT_EQ(inPlace[i].depth, built[i].depth) << "leaf " << i;
    ASSERT_EQ(inPlace[i].text.view(), built[i].text.view()) << "leaf " << i;
    ASSERT_EQ(entries(inPlace[i].lineBreaks), entries(built[i].lineBreaks)) << "leaf " << i;
  }
  EXPECT_EQ(counters.leafCases, persistent.counters.leafCases);
  EXPECT_EQ(counters.joinsAfterLeft(), persistent.counters.joinsAfterLeft());
  EXPECT_EQ(counters.joinsAfterRight(), persistent.counters.joinsAfterRight());
  EXPECT_EQ(counters.mergedUnaryAtRoot(), persistent.counters.mergedUnaryAtRoot());
}

// The programs' replay changes the rope where it stands, and the nodes show it: building beside
// the rope makes the same nodes, so nothing else tells the two apart. Where the text joins its
// leaf and every level keeps its shape, the rope keeps every node of the path, the leaf
// included, at its address.
TEST(RopeReplay, InPlaceInsertionsKeepThePathTheyChange) {
  constexpr LeafCase Joining[] = {LeafCase::S1, LeafCase::E1, LeafCase::M1};
  constexpr RebuildRow Keeping[] = {RebuildRow::LeftSameShape, RebuildRow::RightSameShape,
                                    RebuildRow::UnaryKeep, RebuildRow::RootSameShape};
  LineRope rope;
  std::int64_t step = 0, kept = 0;
  std::string firstFault;
  for (const TracePatch* patch : insertions()) {
    const Text t = patch->text();
    const std::vector<const RopeNode*> before = pathTo(rope, patch->position);
    RopeCounters counters;
    insertInPlace(rope, t, lineBreaksOf(t), patch->position, CountingRopeProbe{&counters});
    std::int64_t rows = 0, keepingRows = 0;
    for (std::size_t r = 0; r < RebuildRowCount; ++r) rows += counters.rows[r];
    for (RebuildRow r : Keeping) keepingRows += counters.row(r);
    const bool joined =
        std::ranges::any_of(Joining, [&](LeafCase c) { return counters.leafCase(c) > 0; });
    if (joined && rows == keepingRows) {
      ++kept;
      if (pathTo(rope, patch->position) != before && firstFault.empty())
        firstFault = "insertion " + std::to_string(step) + " built a node it could keep";
    }
    ++step;
  }
  EXPECT_EQ(firstFault, "");
  EXPECT_GT(kept, step / 2);
}

// An insertion in place changes nothing that anyone else holds: not the rope it was copied
// from, nor a subtree held on its own, at the top of the path or deeper down.
TEST(RopeReplay, InPlaceInsertionLeavesSharedNodesAlone) {
  // B(B(a, b), B(c, d)) over leaves of 600 characters, no two of which fit together: every
  // M1 below keeps the shape, so only a shared node can send it the building way.
  const auto build = [] {
    const auto piece = [](char c) { return leaf(std::string(600, c)); };
    return LineRope(B(B(piece('a'), piece('b')), B(piece('c'), piece('d'))));
  };
  const Text x = text("x\n");
  const LineBreaks xBreaks = lineBreaksOf(x);
  struct Case {
    const char* held;  // which node something else holds
    std::int32_t position;
  };
  for (const Case& c : std::vector<Case>{{"root", 2}, {"left", 602}, {"left.right", 602},
                                         {"right.left", 1202}, {"nothing", 1802}}) {
    SCOPED_TRACE(c.held);
    LineRope rope = build();
    const BinaryNode& root = asBinary(*rope.root());
    const NodeRef held = std::string(c.held) == "root"         ? rope.root()
                         : std::string(c.held) == "left"       ? root.left
                         : std::string(c.held) == "left.right" ? asBinary(*root.left).right
                         : std::string(c.held) == "right.left" ? asBinary(*root.right).left
                                                               : NodeRef();
    const std::string heldBefore = held ? texts(held) + " " + counts(held) : "";
    const std::string expected = ropeText(insert(build(), x, xBreaks, c.position));
    insertInPlace(rope, x, xBreaks, c.position);
    EXPECT_EQ(ropeText(rope), expected);
    EXPECT_EQ(verify(rope), "");
    if (held) {
      EXPECT_EQ(texts(held) + " " + counts(held), heldBefore);
    }
  }
}

// A failure met on the way down, after counts above were raised, leaves them as they were: a
// temporary node where the descent expects a leaf raises `AuxConstructor`, in place as when
// building. (No rope that `insert` returns holds one; the fixture is made by hand.) The text
// holds a line break, so both counts of the root were raised.
TEST(RopeReplay, InPlaceFailureOnTheWayDownLeavesTheCountsAsTheyWere) {
  const auto piece = [](char c) { return leaf(std::string(600, c)); };
  NodeRef middle = makeBinaryWithCounts(600, 0, piece('a'), T(piece('x'), piece('y'), piece('z')));
  LineRope rope(makeBinaryWithCounts(2400, 0, std::move(middle), piece('d')));
  const Text x = text("x\n");
  try {
    insertInPlace(rope, x, lineBreaksOf(x), 700);  // left at the root, then right
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::AuxConstructor);
  }
  const BinaryNode& root = asBinary(*rope.root());
  EXPECT_EQ(root.leftChars, 2400);
  EXPECT_EQ(root.leftLineBreaks, 0);
  EXPECT_EQ(asBinary(*root.left).leftChars, 600);
}

// A cached count that the insertion would carry past the 32-bit range raises `Overflow`, in
// place as when building, and leaves the rope as it was. The fixture's counts are made up (no
// real text is that long); only the path's counts matter here.
TEST(RopeReplay, InPlaceOverflowLeavesTheRopeAsItWas) {
  constexpr std::int32_t Largest = 2147483647;
  for (const std::int32_t leftChars : {Largest - 1, Largest}) {
    SCOPED_TRACE(leftChars);
    LineRope rope(makeBinaryWithCounts(leftChars, 0, leaf(std::string(600, 'a')),
                                       leaf(std::string(600, 'b'))));
    const std::string before = texts(rope.root()) + " " + counts(rope.root());
    const Text x = text("xy");
    try {
      insertInPlace(rope, x, lineBreaksOf(x), 2);
      ADD_FAILURE() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
    }
    EXPECT_EQ(texts(rope.root()) + " " + counts(rope.root()), before);
  }
}

// Handed over, S1, E1 and M1 put the text into the landing leaf's own text and array where the
// rope alone holds them and their blocks have room, and make new ones otherwise: another handle
// to the leaf's text or array, a text of its class's full length, or a text with a line break
// into a leaf without one (whose array is the shared empty one) take new blocks, and whatever
// another handle holds keeps its value. Either way the rope is the one the persistent insertion
// makes. The leaf's sibling is too long to join it, so the leaf stays.
TEST(RopeReplay, LeafCasesEditTheLeafTheRopeAloneHolds) {
  const std::string full = std::string(24, 'f') + "\n" + std::string(23, 'f');  // fills 64 bytes
  enum class Held { Nothing, Text, Array };
  struct Case {
    const char* what;
    std::string leaf;
    std::int32_t position;
    std::string inserted;
    Held held;
    bool inPlace;
  };
  const Case cases[] = {
      {"M1, the leaf alone", "ab\ncd", 2, "x", Held::Nothing, true},
      {"S1, the leaf alone", "ab\ncd", 0, "x\n", Held::Nothing, true},
      {"E1, the leaf alone", "ab\ncd", 5, "x", Held::Nothing, true},
      {"M1, a text with a break", "ab\ncd", 4, "\r\n", Held::Nothing, true},
      {"M1, the text held elsewhere", "ab\ncd", 2, "x", Held::Text, false},
      {"M1, the array held elsewhere", "ab\ncd", 2, "x", Held::Array, false},
      {"M1, the block full", full, 2, "x", Held::Nothing, false},
      {"M1, a break into a leaf without one", "abcd", 2, "\n", Held::Nothing, false},
  };
  const std::string sibling(1020, 's');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text x = text(c.inserted);
    auto build = [&] { return LineRope(B(leaf(c.leaf), leaf(sibling))); };
    const std::string expected = texts(insert(build(), x, lineBreaksOf(x), c.position).root()) +
                                 " " + counts(insert(build(), x, lineBreaksOf(x), c.position).root());
    LineRope rope = build();
    const Leaf& landing = asLeaf(*asBinary(*rope.root()).left);
    const Text heldText = c.held == Held::Text ? landing.text : Text();
    const LineBreaks heldArray = c.held == Held::Array ? landing.lineBreaks : LineBreaks();
    const TextRep* const rep = landing.text.rep();
    insertInPlace(rope, x, lineBreaksOf(x), c.position);
    EXPECT_EQ(verify(rope), "");
    EXPECT_EQ(texts(rope.root()) + " " + counts(rope.root()), expected);
    EXPECT_EQ(asLeaf(*asBinary(*rope.root()).left).text.rep() == rep, c.inPlace);
    if (c.held == Held::Text) {
      EXPECT_EQ(heldText.view(), c.leaf);
    }
    if (c.held == Held::Array) {
      EXPECT_EQ(heldArray.entries()[0], 2);
    }
  }
}
