// An insertion into a rope that the rope alone holds changes its path in place; when an
// allocation fails part of the way, the rope must be left exactly as it was. Each insertion of
// several histories is made again and again, its first allocation failing, then its second, and
// so on until it succeeds; after every failure the rope must have its old shape, texts and
// arrays, and keep its invariants.
//
// The global allocation functions are replaced in this test binary only, which every build
// makes on plain-heap copies of the libraries (tests/CMakeLists.txt): every block comes from the
// heap, so every allocation of the rope passes through them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/scenario.h"
#include "tests/rope/rope_test_support.h"
#include "tests/support/failing_allocation.h"
#include "trace/edit_trace.h"

namespace {

// What a failed insertion must leave as it was: the shape with every cached count, and the very
// texts and arrays of the leaves (the same storage, not equal copies).
struct Snapshot {
  std::string shape;
  std::vector<const void*> storage;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const LineRope& rope) {
  Snapshot s{describeShape(*rope.root(), ShapeStyle::Counts), {}};
  for (const LeafView& leaf : ropeLeaves(rope)) {
    s.storage.push_back(leaf.text.rep());
    s.storage.push_back(leaf.lineBreaks.rep());
  }
  return s;
}

// Makes the insertion with its first, second, ... allocation failing until it succeeds, and
// checks the rope after each failure; returns how many failures it made. Once while another
// handle shares the rope, so that the insertion builds every node of its path anew (and the old
// rope is kept), then on the rope alone, which the insertion changes in place. The rope must
// keep the invariants before (checked by the caller now and then).
int insertFailingEachAllocation(LineRope& rope, std::int32_t position, const Text& text,
                                const LineBreaks& textBreaks, const std::string& where) {
  const Snapshot before = snapshot(rope);
  int failures = 0;
  for (const bool shared : {true, false}) {
    const LineRope sharer = shared ? rope : LineRope();
    const int made = failEachAllocationInTurn(
        [&] { insertInPlace(rope, text, textBreaks, position); },
        [&](int failing) {
          // The same shape, counts and storage as before: the rope it was, invariants and all.
          if (snapshot(rope) == before) return true;
          ADD_FAILURE() << where << (shared ? ", shared" : "") << ": allocation " << failing
                        << " failed, and the rope changed"
                        << (verify(rope).empty() ? "" : ": " + verify(rope));
          return false;
        });
    if (made < 0) return failures;
    failures += made;
    if (shared) {
      if (!(snapshot(sharer) == before)) {
        ADD_FAILURE() << where << ": the insertion changed the rope another handle shares";
        return failures;
      }
      rope = sharer;  // back to the old rope, which is the rope's alone once `sharer` goes
    }
  }
  return failures;
}

}  // namespace

// The first insertions of the trace: the text joining its leaf in place, leaves divided and the
// splits travelling up to the root, sibling leaves joined.
TEST(RopeAllocationFailure, TraceInsertionsLeaveTheRopeAsItWas) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  LineRope rope;
  int insertions = 0;
  int failures = 0;
  for (const TracePatch& patch : EditTrace) {
    const Text text = patch.text();
    if (text.empty()) continue;
    if (++insertions > 2500) break;
    const LineBreaks textBreaks = lineBreaksOf(text);
    failures += insertFailingEachAllocation(rope, patch.position, text, textBreaks,
                                            "trace insertion " + std::to_string(insertions));
    if (HasFailure()) return;
  }
  EXPECT_EQ(verify(rope), "");
  // Every insertion allocates at least its text and array, both ways.
  EXPECT_GT(failures, 4 * insertions);
}

// Randomized histories that reach the rarer rows: long texts, texts at the leaf limits, and
// positions at both ends and outside the text.
TEST(RopeAllocationFailure, ScenarioInsertionsLeaveTheRopeAsItWas) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  for (const ScenarioKind kind :
       {ScenarioKind::Typing, ScenarioKind::LongTexts, ScenarioKind::LimitEdges,
        ScenarioKind::Positions, ScenarioKind::CrLfCuts}) {
    Scenario scenario(kind, 17);
    BreakModel model;
    std::vector<std::int32_t> boundaries{0};
    LineRope rope;
    for (int i = 0; i < 200; ++i) {
      const ScenarioStep step = scenario.next(model, boundaries);
      const Text text = Text::copyOf(step.text);
      const LineBreaks textBreaks = lineBreaksOf(text);
      insertFailingEachAllocation(rope, static_cast<std::int32_t>(step.position), text,
                                  textBreaks,
                                  std::string(scenarioName(kind)) + " insertion " +
                                      std::to_string(i));
      if (HasFailure()) return;
      model.insert(step.position, step.text);
      boundaries.clear();
      boundaries.push_back(0);
      for (const LeafView& leaf : ropeLeaves(rope))
        boundaries.push_back(boundaries.back() + leaf.text.length());
    }
    EXPECT_EQ(verify(rope), "");
    EXPECT_EQ(ropeText(rope), model.text());
  }
}

// A join whose `Merged` result passes two unary levels, which take it in place, and is then
// restructured at the root by allocating new nodes: a failure there must put the unary levels'
// old child back.
TEST(RopeAllocationFailure, RestructuringAboveLevelsChangedInPlaceTakesThemBack) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  using namespace rope_test;
  LineRope rope(B(U(U(B(leaf("ab"), leaf("cd")))), B(U(leaf("e")), B(leaf("f"), leaf("g")))));
  ASSERT_EQ(verify(rope), "");
  const Text x = text("x");
  const int failures = insertFailingEachAllocation(rope, 1, x, lineBreaksOf(x), "the join");
  // In place: the joined leaf's text, array and node, then the new nodes above.
  EXPECT_GE(failures, 6);
  // U(B(B(t1, t2), t3)) at the root, which then loses its unary top.
  EXPECT_EQ(texts(rope.root()), R"(B(B("axbcd", "e"), B("f", "g")))");
  EXPECT_EQ(verify(rope), "");
}

// A descent deeper than the room the path keeps in place, so that the path grows after the
// descent has raised the counts of every level above: a failure of that growth, or of any
// allocation after it, must take all of them back.
TEST(RopeAllocationFailure, DescentDeeperThanThePathsInlineRoom) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  using namespace rope_test;
  NodeRef chain = leaf("ab");
  for (std::size_t level = 0; level < 2 * DescentPath::InlineSteps; ++level)
    chain = B(std::move(chain), leaf("c"));
  LineRope rope(std::move(chain));
  ASSERT_EQ(verify(rope), "");
  const Text x = text("x");
  // The growth of the path, then the joined leaf's text and array.
  EXPECT_GE(insertFailingEachAllocation(rope, 1, x, lineBreaksOf(x), "the deep descent"), 3);
  EXPECT_EQ(ropeText(rope).substr(0, 4), "axbc");
  EXPECT_EQ(verify(rope), "");
}
