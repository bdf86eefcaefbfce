// The node kinds, `measure`, `makeBinary` and the descent on small hand-made ropes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "rope_test_support.h"
#include "tests/support/rule_printing.h"

using namespace rope_test;

namespace {

void expectFailure(FailureKind kind, const std::function<void()>& body) {
  try {
    body();
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), kind);
  }
}

std::pair<std::int32_t, std::int32_t> measured(const NodeRef& node) {
  const RopeMeasure m = measure(*node);
  return {m.chars, m.lineBreaks};
}

}  // namespace

TEST(RopeModel, MeasureReadsTheRightHandSpine) {
  const LineRope empty;
  EXPECT_EQ(measured(empty.root()), std::make_pair(0, 0));
  EXPECT_EQ(verify(empty), "");

  const NodeRef tree = B(B(leaf("a\nb"), leaf("c")), U(B(leaf("\n\n"), U(leaf("xyz\n")))));
  EXPECT_EQ(measured(tree), std::make_pair(10, 4));
  EXPECT_EQ(measured(asBinary(*tree).right), measured(asUnary(*asBinary(*tree).right).child));
  EXPECT_EQ(verify(LineRope(tree)), "");
}

// A temporary node as `left`, or on the right-hand spine of `left`, is refused; `right` is not
// examined. The descent refuses one too.
TEST(RopeModel, TemporaryNodesRaiseAuxConstructor) {
  expectFailure(FailureKind::AuxConstructor,
                [] { (void)makeBinary(T(leaf("x"), leaf("y"), leaf("z")), leaf("a")); });
  expectFailure(FailureKind::AuxConstructor, [] { (void)makeBinary(pair("x", "y"), leaf("a")); });
  expectFailure(FailureKind::AuxConstructor, [] {
    (void)makeBinary(makeBinaryWithCounts(1, 0, leaf("a"), U(pair("x", "y"))), leaf("b"));
  });
  EXPECT_EQ(texts(makeBinary(leaf("a"), pair("x", "y"))), R"(B("a", pair("x", "y")))");
  expectFailure(FailureKind::AuxConstructor, [] {
    (void)insertString(LineRope(makeBinaryWithCounts(1, 0, leaf("a"), pair("x", "y"))), 3, "+");
  });
  EXPECT_NE(verify(LineRope(makeBinaryWithCounts(1, 0, leaf("a"), pair("x", "y")))), "");
}

// `verify` names a broken rule: wrong cached counts, a bad array.
TEST(RopeModel, VerifyNamesTheBrokenRule) {
  EXPECT_EQ(verify(LineRope(makeBinaryWithCounts(2, 0, leaf("a"), leaf("b")))),
            "root: cached counts 2/0 but the left subtree holds 1/0");
  const NodeRef badArray = makeLeaf(text("ab\n"), LineBreaks::copyOf(std::vector<std::int32_t>{1}));
  EXPECT_EQ(verify(LineRope(B(leaf("x"), badArray))),
            "root.right: entry 1 is not at a line-break character");
  const NodeRef lostReturn = makeLeaf(text("a\r"), LineBreaks());
  EXPECT_EQ(verify(LineRope(lostReturn)), "root: carriage return at 1 without an entry");
}

// The descent goes by the cached counts: a position on a boundary goes to the start of the
// right-hand leaf, a negative one to the first leaf, one beyond the end to the last. The leaves
// are too long to join with a sibling, so the leaf case shows where the text went.
TEST(RopeModel, DescentByPosition) {
  const std::string a(600, 'a'), c(600, 'c'), e(600, 'e');
  const LineRope rope(B(leaf(a), B(leaf(c), leaf(e))));
  struct Row {
    std::int32_t position;
    std::string expected;
    LeafCase leafCase;
    const char* shape;
  } rows[] = {
      {600, a + "+" + c + e, LeafCase::S1,
       "B[600/0](leaf(600/0), B[601/0](leaf(601/0), leaf(600/0)))"},
      {1200, a + c + "+" + e, LeafCase::S1,
       "B[600/0](leaf(600/0), B[600/0](leaf(600/0), leaf(601/0)))"},
      {-3, "+" + a + c + e, LeafCase::S1,
       "B[601/0](leaf(601/0), B[600/0](leaf(600/0), leaf(600/0)))"},
      {5000, a + c + e + "+", LeafCase::E1,
       "B[600/0](leaf(600/0), B[600/0](leaf(600/0), leaf(601/0)))"},
      {1, "a+" + a.substr(1) + c + e, LeafCase::M1,
       "B[601/0](leaf(601/0), B[600/0](leaf(600/0), leaf(600/0)))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    RopeCounters counters;
    const LineRope got = insertString(rope, row.position, "+", counters);
    EXPECT_EQ(ropeText(got), row.expected);
    EXPECT_EQ(counters.leafCase(row.leafCase), 1);
    EXPECT_EQ(counts(got.root()), row.shape);
    EXPECT_EQ(verify(got), "");
  }
}

// Every older rope stays as it was while later ropes are made from it.
TEST(RopeModel, OlderRopesAreUnchanged) {
  const LineRope r0(B(leaf("ab\n"), U(leaf("cd"))));
  const std::string shape0 = counts(r0.root());
  const LineRope r1 = insertString(r0, 1, "xy\n");
  const LineRope r2 = insertString(r1, 0, std::string(2000, 'z'));
  const LineRope r3 = insertString(r2, 2003, "\n");
  EXPECT_EQ(counts(r0.root()), shape0);
  EXPECT_EQ(ropeText(r0), "ab\ncd");
  EXPECT_EQ(ropeText(r1), "axy\nb\ncd");
  EXPECT_EQ(ropeText(r3), std::string(2000, 'z') + "axy\n\nb\ncd");
  for (const LineRope* rope : {&r0, &r1, &r2, &r3}) EXPECT_EQ(verify(*rope), "");
}
