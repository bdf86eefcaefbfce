// Small builders for hand-made trees and insertions in the rope tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_breaks_of.h"
#include "rope/line_rope.h"
#include "rope/measure.h"
#include "rope/rope_verify.h"

namespace rope_test {

inline Text text(std::string_view s) { return Text::copyOf(s); }

// A leaf holding `s` with the array `lineBreaksOf` gives it.
inline NodeRef leaf(std::string_view s) {
  Text t = Text::copyOf(s);
  LineBreaks breaks = lineBreaksOf(t);
  return makeLeaf(std::move(t), std::move(breaks));
}
inline NodeRef B(NodeRef left, NodeRef right) {
  return makeBinary(std::move(left), std::move(right));
}
inline NodeRef U(NodeRef child) { return makeUnary(std::move(child)); }
inline NodeRef T(NodeRef a, NodeRef b, NodeRef c) {
  return makeTernary(std::move(a), std::move(b), std::move(c));
}
inline NodeRef pair(std::string_view a, std::string_view b) {
  Text ta = Text::copyOf(a);
  Text tb = Text::copyOf(b);
  LineBreaks la = lineBreaksOf(ta);
  LineBreaks lb = lineBreaksOf(tb);
  return makeLeafPair(std::move(ta), std::move(la), std::move(tb), std::move(lb));
}

inline std::string texts(const NodeRef& node) { return describeShape(*node, ShapeStyle::Texts); }
inline std::string counts(const NodeRef& node) { return describeShape(*node, ShapeStyle::Counts); }
// An insertion's result, held.
struct HeldResult {
  InsertOutcome outcome;
  NodeRef node;
};
inline HeldResult held(InsertResult r) { return {r.outcome, r.node.take()}; }

// What the insertion into `rope` hands to `resolveRoot`, every node built new (the rope is left
// as it was): the descent, the leaf's case and the way up, by the functions the insertion uses.
inline HeldResult resultAtRoot(const LineRope& rope, std::int32_t position, const Text& t) {
  const LineBreaks breaks = lineBreaksOf(t);
  const ProbedInsertion<NoRopeProbe> ins{{t, breaks, t.length(), breaks.count()}, {}};
  DescentPath path;
  // A second handle: the root has two owners, so the descent changes nothing.
  LineRope shared = rope;
  const rope_detail::Landing landing = rope_detail::descend(
      *rope_detail::RootSlot::of(shared).mutableNode(), position, path, false, ins);
  LandingLeaf at{*landing.leaf, nullptr};
  InsertResult r = insertIntoLeaf(at, landing.position, ins);
  DescentStep* up = landing.top;
  const bool settled = rope_detail::rebuildPath(path.begin(), up, ins, r);
  EXPECT_FALSE(settled) << "nothing is changed in place";
  return held(r);
}

// `s` inserted before `position`, counted into `counters`.
inline LineRope insertString(const LineRope& rope, std::int32_t position, std::string_view s,
                             RopeCounters& counters) {
  const Text t = Text::copyOf(s);
  const LineBreaks breaks = lineBreaksOf(t);
  return insert(rope, t, breaks, position, CountingRopeProbe{&counters});
}
inline LineRope insertString(const LineRope& rope, std::int32_t position, std::string_view s) {
  RopeCounters ignored;
  return insertString(rope, position, s, ignored);
}

}  // namespace rope_test
