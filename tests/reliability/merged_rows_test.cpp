// The way up after a join, on hand-built ropes: the restructurings that look for unary nodes
// after a `Merged` result want unary levels right above the joined leaves and beside them, trees
// that the random histories never reached. Each case inserts one text that its leaf takes whole
// (`SameShape`), so that the leaf and its sibling leaf join and report `Merged`; the way up then
// takes the row the case is named after. The whole insertion (descent, leaf case, way up, root)
// runs in the rope and in the plain model copied from the same hand-built rope: the two must
// agree node for node, counts included, and the rope must have the shape written out from the
// row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/line_breaks_of.h"
#include "rope/line_rope.h"
#include "tests/reliability/structure_adapters.h"
#include "tests/rope/rope_test_support.h"
#include "model/rope_model.h"
#include "tests/reliability/rule_record.h"
#include "tests/support/rope_shape_check.h"

using namespace rope_test;

namespace {

struct MergedCase {
  const char* row;     // the row of the way up the case reaches
  NodeRef (*build)();  // a new rope each call: in place needs a rope no one else holds
  std::int32_t position;
  const char* text;
  const char* expected;  // describeShape, ShapeStyle::Texts
};

// Leaves of one or two characters: any two of them fit together, so each `SameShape` leaf with
// a leaf sibling joins it.
const MergedCase Cases[] = {
    // After a left child. Where a row's result is unary, a parent or a unary root above keeps
    // it in sight (the root alone would lose it).
    {"after left: r = U(U(t1)), right = <U(t2), t3>, t3 binary",  // M1 in "ab"
     [] {
       return B(B(U(U(B(leaf("ab"), leaf("c\n")))), B(U(leaf("d")), B(leaf("e"), leaf("f")))),
                leaf("z"));
     },
     1, "\n", R"(B(U(B(B("a\nbc\n", "d"), B("e", "f"))), "z"))"},
    {"after left: r = U(U(t1)), right = <<x, y>, U(t4)>; a unary root loses one level",
     [] { return U(B(U(U(B(leaf("a"), leaf("b")))), B(B(leaf("c"), leaf("d")), U(leaf("e"))))); },
     1, "+", R"(U(B(B("a+b", "c"), B("d", "e"))))"},
    {"after left: r = U(U(t1)), right = <x, y>, x and y binary",
     [] {
       return B(U(U(B(leaf("a"), leaf("b")))), B(B(leaf("c"), leaf("d")), B(leaf("e"), leaf("f"))));
     },
     0, "+", R"(B(B(U("+ab"), B("c", "d")), U(B("e", "f"))))"},
    {"after left: r = U(x), right = U(y), x a leaf",
     [] { return B(B(U(B(leaf("a"), leaf("b"))), U(leaf("c"))), leaf("z")); }, 1, "+",
     R"(B(U(B("a+b", "c")), "z"))"},
    // The rows that want `right` binary pass it by; the unary result at the root is unwrapped.
    {"after left: r = U(x), right = U(y), x = U(t1); the Merged unary root unwrapped",
     [] { return B(U(U(B(leaf("a"), leaf("b")))), U(leaf("c"))); }, 1, "+", R"(B(U("a+b"), "c"))"},
    {"after left: otherwise, r = U(U(t1)) and right = <U(t2), t3> with t3 a leaf",
     [] { return B(U(U(B(leaf("a"), leaf("b")))), B(U(leaf("c")), leaf("d"))); }, 0, "+",
     R"(B(U(U("+ab")), B(U("c"), "d")))"},
    {"after left: otherwise, r = U(t1) with one unary level and right = <x, y> binary",
     [] {
       return B(U(B(leaf("a"), leaf("b"))), B(B(leaf("c"), leaf("d")), B(leaf("e"), leaf("f"))));
     },
     0, "+", R"(B(U("+ab"), B(B("c", "d"), B("e", "f"))))"},

    // After a right child.
    {"after right: left = <x, y>, x and y binary, r = U(U(t))",  // E1 at the end of "f"
     [] {
       return B(B(B(leaf("a"), leaf("b")), B(leaf("c"), leaf("d"))), U(U(B(leaf("e"), leaf("f")))));
     },
     6, "+", R"(B(U(B("a", "b")), B(B("c", "d"), U("ef+"))))"},
    // The inner node takes the counts cached in `left`: those of t1, 3 characters, 1 entry.
    {"after right: left = <t1, U(t2)>, t1 binary, r = U(U(t3))",
     [] {
       return B(leaf("q"),
                B(B(B(leaf("a"), leaf("b\n")), U(leaf("c"))), U(U(B(leaf("d"), leaf("e"))))));
     },
     6, "+", R"(B("q", U(B(B("a", "b\n"), B("c", "d+e")))))"},
    // The text lands on the boundary before "d", at the start of "d".
    {"after right: left = <U(t1), <t2, t3>>, r = U(U(t4))",
     [] {
       return B(B(B(U(leaf("a")), B(leaf("b"), leaf("c"))), U(U(B(leaf("d"), leaf("e"))))),
                leaf("z"));
     },
     3, "+", R"(B(U(B(B("a", "b"), B("c", "+de"))), "z"))"},
    {"after right: otherwise, left = <t1, U(t2)> with t1 a leaf, r = U(U(t3))",
     [] { return B(B(leaf("a"), U(leaf("b"))), U(U(B(leaf("c"), leaf("d"))))); }, 2, "+",
     R"(B(B("a", U("b")), U(U("+cd"))))"},
    {"after right: otherwise, left = <x, y> binary and r = U(t) with one unary level",
     [] {
       return B(B(B(leaf("a"), leaf("b")), B(leaf("c"), leaf("d"))), U(B(leaf("e"), leaf("f"))));
     },
     6, "+", R"(B(B(B("a", "b"), B("c", "d")), U("ef+")))"},
    // Unlike after a left child, no row joins two unary siblings here.
    {"after right: otherwise, left = U(x), r = U(y)",
     [] { return B(U(leaf("a")), U(B(leaf("b"), leaf("c")))); }, 1, "+", R"(B(U("a"), U("+bc")))"},
};

}  // namespace

// Each case by the programs' path (the rope handed over and changed in place) and by the
// persistent one (another handle keeps the old rope, so every changed node is built anew),
// against the model's insertion into its copy of the old rope: the same rules taken, the same
// rope made.
TEST(MergedRows, EachRowOnTheWayUpAfterAJoinAgreesWithTheModel) {
  for (const MergedCase& c : Cases) {
    SCOPED_TRACE(c.row);
    const std::string text = c.text;
    const Text t = Text::copyOf(text);

    LineRope rope(c.build());
    const rope_model::NodePtr before = modelOfRope(*rope.root());
    ASSERT_EQ(compareRopeShape(*rope.root(), before), "") << "the model's copy";
    RuleNames modelTook, took;
    const rope_model::NodePtr after =
        RopeAdapter::insertIntoModel(before, c.position, text, &modelTook);

    rope = RopeAdapter::insertTelling(std::move(rope), c.position, t, lineBreaksOf(t), took);
    EXPECT_EQ(compareRules(took, modelTook, 0), "") << "in place";
    EXPECT_EQ(compareRopeShape(*rope.root(), after), "") << "in place";
    EXPECT_EQ(texts(rope.root()), c.expected) << "in place";

    const LineRope old(c.build());
    const LineRope next = insert(old, t, lineBreaksOf(t), c.position);
    EXPECT_EQ(compareRopeShape(*next.root(), after), "") << "beside the old rope";
    EXPECT_EQ(texts(next.root()), c.expected) << "beside the old rope";
    EXPECT_EQ(compareRopeShape(*old.root(), before), "") << "the old rope kept";
  }
}
