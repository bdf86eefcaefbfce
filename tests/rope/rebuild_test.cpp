// The way back up: every row of the four rebuilding tables, each reached by a small tree.
#include "rope/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "rope_test_support.h"
#include "tests/support/rule_printing.h"

using namespace rope_test;

namespace {

enum class Step { AfterLeft, AfterRight, Unary, Root };

struct TableRow {
  const char* rule;
  RebuildRow taken;  // the row the probe must hear
  Step step;
  NodeRef sibling;  // `right` after a left child, `left` after a right child; unused otherwise
  InsertOutcome childOutcome;
  NodeRef r;
  InsertOutcome expectedOutcome;  // not reported by the root step
  std::string expectedShape;
  ShapeStyle style;
};

// The inserted text of the SameShape rows below: one character "+" with no entry. In each, the
// old left subtree was the child's text without the "+".
constexpr std::int32_t InsertedChars = 1;
constexpr std::int32_t InsertedEntries = 0;

// The path's node that a row rebuilds: its old child on the path is a leaf the row never reads,
// its counts those the row expects (after a left child, those of the child's subtree before the
// "+" went in), its other child `sibling`.
NodeRef parentOf(Step step, const NodeRef& sibling, const PathNode& r) {
  // (`r` is read, not taken.)
  const NodeRef old = leaf("old");
  if (step == Step::Unary) return U(old);
  if (step == Step::AfterRight) return B(sibling, old);
  const RopeMeasure now = r->isTemporary() ? RopeMeasure{0, 0} : measure(*r);
  return makeBinaryWithCounts(now.chars - InsertedChars, now.lineBreaks - InsertedEntries, old,
                              sibling);
}

// One row of `step`, from `r`, at a parent that is built new, or changed in place when the rope
// alone holds it (`owned`); the result the level hands up, the row taken counted in `counters`.
// `keptParent`, where given, says whether the result is the parent itself, changed in place.
HeldResult rebuildAt(Step step, const NodeRef& sibling, InsertOutcome outcome, NodeRef child,
                     bool owned, RopeCounters& counters, bool* keptParent = nullptr) {
  InsertResult r{outcome, std::move(child)};
  if (step == Step::Root) {
    RebuildRow row;
    PathNode root = resolveRoot(r, row);
    CountingRopeProbe{&counters}.row(row);
    return {outcome, root.take()};  // reports no outcome
  }
  const NodeRef parent = parentOf(step, sibling, r.node);
  const Text plus = text("+");
  const LineBreaks none;
  const ProbedInsertion<CountingRopeProbe> ins{{plus, none, InsertedChars, InsertedEntries},
                                               {&counters}};
  DescentStep at = step == Step::Unary
                       ? DescentStep(asUnary(*parent), owned)
                       : DescentStep(asBinary(*parent), step == Step::AfterRight, owned);
  // The descent has written the counts into a node that the rope alone holds.
  if (owned && step != Step::Unary)
    writeLeftCountsAfter(asOwn<BinaryNode>(at.node()), at.wentRight(), ins);
  at.startRebuild();
  if (step == Step::Unary)
    rebuildUnary(at, ins, r);
  else
    rebuildAfterChild(at, ins, r);  // the table of the side `at` went
  at.dropReplaced();
  // A parent changed in place is the result, held by `parent`.
  if (keptParent) *keptParent = r.node.isInPlace();
  if (r.node.isInPlace()) return {r.outcome, parent};
  return held(r);
}

}  // namespace

TEST(Rebuild, EveryRowOfEveryTable) {
  using enum Step;
  using enum InsertOutcome;
  std::vector<TableRow> rows;
  auto row = [&](const char* rule, RebuildRow taken, Step step, NodeRef sibling, InsertOutcome in,
                 NodeRef r, InsertOutcome out, std::string shape,
                 ShapeStyle style = ShapeStyle::Texts) {
    rows.push_back(
        {rule, taken, step, std::move(sibling), in, std::move(r), out, std::move(shape), style});
  };
  const NodeRef none;
  // rebuildAfterLeft
  row("L SameShape, two leaves that fit: joined", RebuildRow::LeftJoin, AfterLeft, leaf("cd"), SameShape, leaf("a+b"),
      Merged, R"("a+bcd")");
  row("L SameShape, right not a leaf", RebuildRow::LeftSameShape, AfterLeft, B(leaf("c"), leaf("d")), SameShape, leaf("a+\n"),
      SameShape, R"(B("a+\n", B("c", "d")))");
  row("L SameShape, two leaves too long together", RebuildRow::LeftSameShape, AfterLeft, leaf(std::string(1000, 'c')),
      SameShape, leaf(std::string(30, 'a') + "+"), SameShape, "B[31/0](leaf(31/0), leaf(1000/0))",
      ShapeStyle::Counts);
  row("L Split, a LeafPair", RebuildRow::LeftSplitPair, AfterLeft, leaf("c"), Split, pair("a", "b"), Split,
      R"(T("a", "b", "c"))");
  row("L Split, a TernaryNode, right = U(w)", RebuildRow::LeftSplitTernaryBesideUnary, AfterLeft, U(leaf("w")), Split,
      T(leaf("x"), leaf("y"), leaf("z")), Split, R"(B(B("x", "y"), B("z", "w")))");
  row("L Split, a TernaryNode, right of another kind", RebuildRow::LeftSplitTernary, AfterLeft, leaf("w"), Split,
      T(leaf("x"), leaf("y"), leaf("z")), Split, R"(T(B("x", "y"), U("z"), "w"))");
  row("L Split, a permanent node", RebuildRow::LeftSplitPermanent, AfterLeft, leaf("c"), Split, B(leaf("a"), leaf("b")), Split,
      R"(B(B("a", "b"), "c"))");
  row("L Merged, U(U(t1)) and <U(t2), t3> with t3 binary", RebuildRow::LeftMergedBesideUnaryBinary, AfterLeft,
      B(U(leaf("b")), B(leaf("c"), leaf("d"))), Merged, U(U(leaf("a"))), Merged,
      R"(U(B(B("a", "b"), B("c", "d"))))");
  row("L Merged, U(U(t1)) and <<x, y>, U(t4)>", RebuildRow::LeftMergedBesideBinaryUnary, AfterLeft, B(B(leaf("x"), leaf("y")), U(leaf("t"))),
      Merged, U(U(leaf("a"))), Merged, R"(U(B(B("a", "x"), B("y", "t"))))");
  row("L Merged, U(U(t1)) and <x, y> with x and y binary", RebuildRow::LeftMergedBesideBinaryBinary, AfterLeft,
      B(B(leaf("w"), leaf("x")), B(leaf("y"), leaf("z"))), Merged, U(U(leaf("a"))), Merged,
      R"(B(B(U("a"), B("w", "x")), U(B("y", "z"))))");
  row("L Merged, U(x) and U(y)", RebuildRow::LeftMergedBesideUnary, AfterLeft, U(leaf("b")), Merged, U(leaf("a")), Merged,
      R"(U(B("a", "b")))");
  row("L Merged, U(U(t1)) and U(y): x of any kind", RebuildRow::LeftMergedBesideUnary, AfterLeft, U(leaf("b")), Merged,
      U(U(leaf("a"))), Merged, R"(U(B(U("a"), "b")))");
  row("L Merged, otherwise", RebuildRow::LeftMerged, AfterLeft, leaf("c"), Merged, leaf("ab"), Merged, R"(B("ab", "c"))");
  row("L Merged, U(U(t1)) and <x, y> of leaves: otherwise", RebuildRow::LeftMerged, AfterLeft, B(leaf("x"), leaf("y")),
      Merged, U(U(leaf("a"))), Merged, R"(B(U(U("a")), B("x", "y")))");
  // rebuildAfterRight
  row("R SameShape, two leaves that fit: joined", RebuildRow::RightJoin, AfterRight, leaf("a"), SameShape, leaf("b+c"),
      Merged, R"("ab+c")");
  row("R SameShape, left not a leaf", RebuildRow::RightSameShape, AfterRight, B(leaf("a\n"), leaf("b")), SameShape, leaf("+c"),
      SameShape, R"(B(B("a\n", "b"), "+c"))");
  row("R Split, a LeafPair", RebuildRow::RightSplitPair, AfterRight, leaf("a"), Split, pair("b", "c"), Split,
      R"(T("a", "b", "c"))");
  row("R Split, a TernaryNode, left = U(w)", RebuildRow::RightSplitTernaryBesideUnary, AfterRight, U(leaf("w")), Split,
      T(leaf("x"), leaf("y"), leaf("z")), Split, R"(B(B("w", "x"), B("y", "z")))");
  row("R Split, a TernaryNode, left of another kind", RebuildRow::RightSplitTernary, AfterRight, leaf("w"), Split,
      T(leaf("x"), leaf("y"), leaf("z")), Split, R"(T("w", U("x"), B("y", "z")))");
  row("R Split, a permanent node", RebuildRow::RightSplitPermanent, AfterRight, leaf("a"), Split, B(leaf("b"), leaf("c")), Split,
      R"(B("a", B("b", "c")))");
  row("R Merged, <x, y> with x and y binary, and U(U(t))", RebuildRow::RightMergedBesideBinaryBinary, AfterRight,
      B(B(leaf("a"), leaf("b")), B(leaf("c"), leaf("d"))), Merged, U(U(leaf("t"))), Merged,
      R"(B(U(B("a", "b")), B(B("c", "d"), U("t"))))");
  row("R Merged, <t1, U(t2)> with t1 binary, and U(U(t3))", RebuildRow::RightMergedBesideBinaryUnary, AfterRight,
      B(B(leaf("a\n"), leaf("b")), U(leaf("c"))), Merged, U(U(leaf("t"))), Merged,
      R"(U(B(B("a\n", "b"), B("c", "t"))))");
  row("R Merged, <U(t1), <t2, t3>> and U(U(t4))", RebuildRow::RightMergedBesideUnaryBinary, AfterRight,
      B(U(leaf("a")), B(leaf("b"), leaf("c"))), Merged, U(U(leaf("t"))), Merged,
      R"(U(B(B("a", "b"), B("c", "t"))))");
  row("R Merged, U(x) and U(y) have no row: otherwise", RebuildRow::RightMerged, AfterRight, U(leaf("a")), Merged,
      U(leaf("b")), Merged, R"(B(U("a"), U("b")))");
  row("R Merged, otherwise", RebuildRow::RightMerged, AfterRight, leaf("a"), Merged, leaf("bc"), Merged, R"(B("a", "bc"))");
  // rebuildUnary
  row("U SameShape", RebuildRow::UnaryKeep, Unary, none, SameShape, leaf("ab"), SameShape, R"(U("ab"))");
  row("U Merged", RebuildRow::UnaryKeep, Unary, none, Merged, leaf("ab"), Merged, R"(U("ab"))");
  row("U Split, a LeafPair", RebuildRow::UnarySplitPair, Unary, none, Split, pair("a\n", "b"), Split, R"(B("a\n", "b"))");
  row("U Split, a TernaryNode", RebuildRow::UnarySplitTernary, Unary, none, Split, T(leaf("x"), leaf("y"), leaf("z")), Split,
      R"(B(B("x", "y"), U("z")))");
  row("U Split, a permanent node", RebuildRow::UnarySplitPermanent, Unary, none, Split, B(leaf("a"), leaf("b")), Split,
      R"(U(B("a", "b")))");
  // resolveRoot
  row("root Merged, a UnaryNode: unwrapped", RebuildRow::RootMergedUnary, Root, none, Merged, U(B(leaf("a"), leaf("b"))), Merged,
      R"(B("a", "b"))");
  row("root Merged, otherwise", RebuildRow::RootMerged, Root, none, Merged, leaf("ab"), Merged, R"("ab")");
  row("root Split, a LeafPair", RebuildRow::RootSplitPair, Root, none, Split, pair("a\n", "b"), Split, R"(B("a\n", "b"))");
  row("root Split, a TernaryNode", RebuildRow::RootSplitTernary, Root, none, Split, T(leaf("x"), leaf("y"), leaf("z")), Split,
      R"(B(B("x", "y"), U("z")))");
  row("root Split, a permanent node", RebuildRow::RootSplitPermanent, Root, none, Split, U(leaf("a")), Split, R"(U("a"))");
  row("root SameShape", RebuildRow::RootSameShape, Root, none, SameShape, U(leaf("a")), SameShape, R"(U("a"))");

  // The rows whose result is the path's node itself, with r as its child: where the rope alone
  // holds that node, they change it in place.
  constexpr RebuildRow KeepTheNode[] = {
      RebuildRow::LeftSameShape,  RebuildRow::LeftSplitPermanent,  RebuildRow::LeftMerged,
      RebuildRow::RightSameShape, RebuildRow::RightSplitPermanent, RebuildRow::RightMerged,
      RebuildRow::UnaryKeep,      RebuildRow::UnarySplitPermanent};

  // Each row twice: at a parent that others hold too, and at one the rope alone holds, which the
  // row changes in place where it keeps it. The shape must be the same.
  for (const bool owned : {false, true}) {
    for (TableRow& r : rows) {
      SCOPED_TRACE(std::string(r.rule) + (owned ? ", in place" : ", built new"));
      RopeCounters counters;
      bool keptParent = false;
      const HeldResult got =
          rebuildAt(r.step, r.sibling, r.childOutcome, r.r, owned, counters, &keptParent);
      if (r.step != Step::Root) {
        EXPECT_EQ(keptParent, owned && std::ranges::count(KeepTheNode, r.taken) == 1);
      }
      EXPECT_EQ(counters.row(r.taken), 1) << rebuildRowName(r.taken);
      EXPECT_EQ(std::accumulate(counters.rows.begin(), counters.rows.end(), std::int64_t{0}), 1);
      EXPECT_EQ(got.outcome, r.expectedOutcome);
      EXPECT_EQ(describeShape(*got.node, r.style), r.expectedShape);
      // Every permanent result keeps the rope's invariants, its cached counts above all.
      if (!got.node->isTemporary()) {
        EXPECT_EQ(verify(LineRope(got.node)), "");
      }
    }
  }
}

// The rows that keep a node of r as it is keep that very node, and every other subtree is shared.
TEST(Rebuild, KeptNodesAreTheVeryNodes) {
  RopeCounters ignored;
  {
    const NodeRef unaryT1 = U(leaf("a"));
    const NodeRef right = B(B(leaf("w"), leaf("x")), B(leaf("y"), leaf("z")));
    const HeldResult got =
        rebuildAt(Step::AfterLeft, right, InsertOutcome::Merged, U(unaryT1), false, ignored);
    const BinaryNode& front = asBinary(*asBinary(*got.node).left);
    EXPECT_EQ(front.left.get(), unaryT1.get());
    EXPECT_EQ(front.right.get(), asBinary(*right).left.get());
  }
  {
    const NodeRef unaryT = U(leaf("t"));
    const NodeRef left = B(B(leaf("a"), leaf("b")), B(leaf("c"), leaf("d")));
    const HeldResult got =
        rebuildAt(Step::AfterRight, left, InsertOutcome::Merged, U(unaryT), false, ignored);
    const BinaryNode& back = asBinary(*asBinary(*got.node).right);
    EXPECT_EQ(back.right.get(), unaryT.get());
    EXPECT_EQ(back.left.get(), asBinary(*left).right.get());
  }
}

// Through `insert`: a join of two sibling leaves is `Merged`, a parent `UnaryNode` wraps it, and
// a `Merged` `UnaryNode` at the root loses its unary top.
TEST(Rebuild, JoinsTravelUpAsMerged) {
  RopeCounters counters;
  const LineRope wrapped(B(U(B(leaf("ab"), leaf("cd"))), leaf("zz")));
  const LineRope afterJoin = insertString(wrapped, 1, "x", counters);
  EXPECT_EQ(texts(afterJoin.root()), R"(B(U("axbcd"), "zz"))");
  EXPECT_EQ(verify(afterJoin), "");
  EXPECT_EQ(counters.joinsAfterLeft(), 1);
  EXPECT_EQ(counters.mergedUnaryAtRoot(), 0);

  const LineRope unaryTop(U(B(leaf("ab"), leaf("cd"))));
  const LineRope unwrapped = insertString(unaryTop, 3, "x", counters);
  EXPECT_EQ(texts(unwrapped.root()), R"("abcxd")");
  EXPECT_EQ(counters.joinsAfterRight(), 1);
  EXPECT_EQ(counters.mergedUnaryAtRoot(), 1);
  EXPECT_EQ(counters.leafCase(LeafCase::M1), 2);
}
