// The leaf-level insertion: which case a leaf takes and the pieces it makes.
#include "rope/leaf_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rope_test_support.h"
#include "tests/support/rule_printing.h"

using namespace rope_test;

namespace {

struct LeafOutcome {
  LeafCase leafCase;
  HeldResult result;
};

LeafOutcome insertIntoLeafText(std::string_view leafText, std::int32_t position,
                               std::string_view s) {
  const NodeRef node = leaf(leafText);
  const Text t = text(s);
  const LineBreaks breaks = lineBreaksOf(t);
  RopeCounters counters;
  const ProbedInsertion<CountingRopeProbe> ins{{t, breaks, t.length(), breaks.count()},
                                           CountingRopeProbe{&counters}};
  HeldResult result = held(insertIntoLeaf(asLeaf(*node), position, ins));
  LeafCase taken = LeafCase::S1;
  int cases = 0;
  for (std::size_t c = 0; c < LeafCaseCount; ++c) {
    if (counters.leafCases[c] == 0) continue;
    taken = static_cast<LeafCase>(c);
    cases += static_cast<int>(counters.leafCases[c]);
  }
  EXPECT_EQ(cases, 1);
  return {taken, std::move(result)};
}

// The pieces a leaf result holds, in text order.
std::vector<std::pair<Text, LineBreaks>> pieces(const NodeRef& node) {
  switch (node.kind()) {
    case NodeKind::Leaf:
      return {{asLeaf(*node).text, asLeaf(*node).lineBreaks}};
    case NodeKind::LeafPair: {
      const LeafPair& p = asLeafPair(*node);
      return {{p.text1, p.lineBreaks1}, {p.text2, p.lineBreaks2}};
    }
    case NodeKind::Ternary: {
      std::vector<std::pair<Text, LineBreaks>> all;
      for (const NodeRef* part :
           {&asTernary(*node).first, &asTernary(*node).second, &asTernary(*node).third})
        all.push_back({asLeaf(**part).text, asLeaf(**part).lineBreaks});
      return all;
    }
    default:
      return {};
  }
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// "a\n", `times` times.
std::string alternating(int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += "a\n";
  return text;
}

std::vector<std::int32_t> entries(const LineBreaks& b) {
  return {b.entries().begin(), b.entries().end()};
}

struct LeafRow {
  const char* name;
  std::string leafText;
  std::int32_t position;
  std::string inserted;
  LeafCase expectedCase;
  InsertOutcome expectedOutcome;
  const char* expectedShape;  // counts style
};

}  // namespace

// Every case in the order the cases are tested, with the fit test's edges. Each row also
// checks that the pieces hold the plain insertion in order and that each piece's array is the
// one its text has (the rows hold no carriage return).
TEST(LeafInsert, CasesInTheirOrder) {
  using enum LeafCase;
  using enum InsertOutcome;
  const std::string k1000 = repeat('a', 1000);
  const std::vector<LeafRow> rows = {
      {"S1 into the empty leaf", "", 0, "ab\nc", S1, SameShape, "leaf(4/1)"},
      {"S1 negative position", "xy\nz", -5, "a\n", S1, SameShape, "leaf(6/2)"},
      {"S2 start, too long together", k1000, 0, repeat('s', 30), S2, Split, "pair(30/0, 1000/0)"},
      {"E1 end", "a\nb", 3, "c\n", E1, SameShape, "leaf(5/2)"},
      {"E1 beyond the end", "ab", 99, "c", E1, SameShape, "leaf(3/0)"},
      {"E on the empty leaf at a positive position", "", 5, "c", E1, SameShape, "leaf(1/0)"},
      {"E1 exactly 1024 characters", k1000, 1000, repeat('e', 24), E1, SameShape, "leaf(1024/0)"},
      {"E2 1025 characters", k1000, 1000, repeat('e', 25), E2, Split, "pair(1000/0, 25/0)"},
      {"E1 exactly 128 entries", repeat('\n', 100), 100, repeat('\n', 28), E1, SameShape,
       "leaf(128/128)"},
      {"E2 129 entries", repeat('\n', 100), 100, repeat('\n', 29), E2, Split,
       "pair(100/100, 29/29)"},
      {"M1 inside", "ab\ncd\n", 3, "X\n", M1, SameShape, "leaf(8/3)"},
      {"M1 at a line break's offset", "ab\ncd", 2, "X", M1, SameShape, "leaf(6/1)"},
      {"M2 joins the part before the cut", repeat('a', 10) + repeat('b', 1014), 10, "12345", M2,
       Split, "pair(15/0, 1014/0)"},
      {"M3 joins the part after the cut", repeat('a', 1200) + repeat('b', 300), 1200, "12345", M3,
       Split, "pair(1200/0, 305/0)"},
      {"M3 when the part before has too many entries", repeat('\n', 200), 150, "x", M3, Split,
       "pair(150/150, 51/50)"},
      // Leaves of "a\n" again and again: the cut's character offset p is twice its entry count b,
      // so an array shifted by the one where the other belongs shows.
      {"M2 with entries on both sides and in the text", alternating(150), 200, "x\n", M2, Split,
       "pair(202/101, 100/50)"},
      {"M3 with entries on both sides", alternating(300), 500, "x", M3, Split,
       "pair(500/250, 101/50)"},
      {"M4 with entries on both sides", alternating(300), 300, "x", M4, Split,
       "T(leaf(300/150), leaf(1/0), leaf(300/150))"},
      {"M4 when neither side takes it", repeat('a', 1000) + repeat('b', 1000), 1000,
       repeat('s', 30), M4, Split, "T(leaf(1000/0), leaf(30/0), leaf(1000/0))"},
      {"M4 for a text over 1024 characters", "ab\ncd", 2, repeat('s', 1100) + "\n", M4, Split,
       "T(leaf(2/0), leaf(1101/1), leaf(3/1))"},
  };
  for (const LeafRow& row : rows) {
    SCOPED_TRACE(row.name);
    const LeafOutcome got = insertIntoLeafText(row.leafText, row.position, row.inserted);
    EXPECT_EQ(got.leafCase, row.expectedCase);
    EXPECT_EQ(got.result.outcome, row.expectedOutcome);
    EXPECT_EQ(counts(got.result.node), row.expectedShape);
    const std::size_t at = static_cast<std::size_t>(
        std::clamp<std::int32_t>(row.position, 0, static_cast<std::int32_t>(row.leafText.size())));
    std::string plain = row.leafText;
    plain.insert(at, row.inserted);
    std::string joined;
    for (const auto& [t, breaks] : pieces(got.result.node)) {
      joined += t.view();
      EXPECT_EQ(entries(breaks), entries(lineBreaksOf(t)));
    }
    EXPECT_EQ(joined, plain);
  }
}

TEST(LeafInsert, SplitCountPutsAnEntryAtTheCutAfterIt) {
  const LineBreaks none;
  EXPECT_EQ(splitCount(none, 5), 0);
  const LineBreaks four = LineBreaks::copyOf(std::vector<std::int32_t>{1, 3, 5, 7});
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {100, 4}};
  for (const auto& [offset, expected] : cases)
    EXPECT_EQ(splitCount(four, offset), expected) << offset;
}

// A text alone in a leaf is shared, not copied, and its array is used unchanged.
TEST(LeafInsert, TextsKeptWholeAreShared) {
  const Text s = text(std::string(29, 'h') + "\n");  // too long to join either half of 2000
  const LineBreaks breaks = lineBreaksOf(s);
  const NodeRef empty = leaf("");
  const ProbedInsertion<NoRopeProbe> ins{{s, breaks, s.length(), breaks.count()}, {}};
  const HeldResult joined = held(insertIntoLeaf(asLeaf(*empty), 0, ins));
  EXPECT_EQ(asLeaf(*joined.node).text.rep(), s.rep());

  const NodeRef big = leaf(repeat('a', 2000));
  const HeldResult three = held(insertIntoLeaf(asLeaf(*big), 1000, ins));
  ASSERT_EQ(three.node.kind(), NodeKind::Ternary);
  const Leaf& middle = asLeaf(*asTernary(*three.node).second);
  EXPECT_EQ(middle.text.rep(), s.rep());
  EXPECT_EQ(middle.lineBreaks.rep(), breaks.rep());
}

// Arrays are cut and joined, never recomputed: a carriage return keeps its entry on the side of
// the cut it lies on, a line feed cut from it has none, and two texts meeting at "\r" + "\n"
// keep two entries.
TEST(LeafInsert, CarriageReturnsAndLineFeedsAcrossCutsAndJoins) {
  const LeafOutcome cutInside = insertIntoLeafText("a\r\nb", 2, "X");
  EXPECT_EQ(cutInside.leafCase, LeafCase::M1);
  EXPECT_EQ(asLeaf(*cutInside.result.node).text.view(), "a\rX\nb");
  EXPECT_EQ(entries(asLeaf(*cutInside.result.node).lineBreaks), (std::vector<std::int32_t>{1}));

  const std::string big = repeat('a', 600) + "\r\n" + repeat('b', 498);
  const LeafOutcome cutApart = insertIntoLeafText(big, 601, repeat('s', 30));
  EXPECT_EQ(cutApart.leafCase, LeafCase::M2);
  const LeafPair& p = asLeafPair(*cutApart.result.node);
  EXPECT_EQ(entries(p.lineBreaks1), (std::vector<std::int32_t>{600}));
  EXPECT_EQ(p.text2.at(0), '\n');
  EXPECT_TRUE(p.lineBreaks2.empty());

  const LeafOutcome joinedEnds = insertIntoLeafText("a\r", 2, "\nb");
  EXPECT_EQ(entries(asLeaf(*joinedEnds.result.node).lineBreaks), (std::vector<std::int32_t>{1, 2}));
}
