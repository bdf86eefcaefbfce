/*
 * Runs an editing trace through a line rope with counters on and turns the end state into a tree
 * of figures, a leaf fingerprint and the final text. `ropeReplayReport` does the replay and hands
 * its rope and counters to `ropeReportOf`, which equally accepts those of a replay run elsewhere,
 * such as the logged one. Nothing checks that the two belong together, so the counters must come
 * from the replay that built the rope.
 */
#include "tools/rope_stats.h"

#include <vector>

#include "rope/line_rope.h"
#include "rope/rope_probe.h"
#include "rope/rope_verify.h"
#include "tools/sha256_digest.h"
#include "trace/replay_loop.h"

namespace {

// Takes the node by value so that a freshly made one can be flagged in the middle of a member
// list. `writeJson` then skips it, while `writeTable` still prints it.
StatsNode tableOnly(StatsNode node) {
  node.tableOnly = true;
  return node;
}

// The rows keep the order of the table below, and so do the JSON keys; reordering it changes
// output that is meant to be compared with diff.
StatsNode leafCaseFigures(const RopeCounters& counters) {
  struct Row {
    LeafCase leafCase;
    const char* label;
  };
  static constexpr Row Rows[] = {
      {LeafCase::S1, "S1 at the start, joined"},
      {LeafCase::S2, "S2 at the start, a second piece"},
      {LeafCase::E1, "E1 at the end, joined"},
      {LeafCase::E2, "E2 at the end, a second piece"},
      {LeafCase::M1, "M1 inside, one leaf"},
      {LeafCase::M2, "M2 inside, text joins the part before"},
      {LeafCase::M3, "M3 inside, text joins the part after"},
      {LeafCase::M4, "M4 inside, three pieces"},
  };
  // Stops the build when a case is added without a row. It compares lengths only, so a case listed
  // twice in place of another would pass.
  static_assert(std::size(Rows) == LeafCaseCount);
  std::vector<StatsNode> rows;
  for (const Row& row : Rows)
    rows.push_back(StatsNode::makeInteger(leafCaseName(row.leafCase), row.label,
                                          counters.leafCase(row.leafCase)));
  return StatsNode::makeGroup("leaf_cases", "leaf cases", std::move(rows));
}

}  // namespace

RopeReport ropeReplayReport(std::span<const FilePatch> patches, ReplayMode mode) {
  RopeCounters counters;
  LineRope rope;
  // The probe holds a pointer to `counters`, so the copies of it made on the way to each insertion
  // all add to this one object, which must outlive the replay.
  replayTrace(rope, patches, insertingBy(mode, CountingRopeProbe{&counters}));
  return ropeReportOf(rope, counters);
}

std::string leavesSha256(const LineRope& rope) { return leavesSha256(ropeLeaves(rope)); }

// The entry count goes in before the entries, so that where one leaf ends and the next begins
// affects the hash. A leaf at depth 1 with 5 characters and the entries 3 and 5 adds the words 1,
// 5, 2, 3, 5. The characters themselves are not hashed: ropes that differ only in letters share
// this fingerprint.
std::string leavesSha256(std::span<const LeafView> leaves) {
  Sha256Digest fingerprint;
  for (const LeafView& leaf : leaves) {
    fingerprint.addU32(static_cast<std::uint32_t>(leaf.depth));
    fingerprint.addU32(static_cast<std::uint32_t>(leaf.text.length()));
    fingerprint.addU32(static_cast<std::uint32_t>(leaf.lineBreaks.count()));
    for (std::int32_t entry : leaf.lineBreaks.entries()) fingerprint.addI32(entry);
  }
  return fingerprint.finishHex();
}

RopeReport ropeReportOf(const LineRope& rope, const RopeCounters& counters) {
  const RopeCensus census = takeCensus(rope);
  const std::vector<LeafView> leaves = ropeLeaves(rope);
  // The emptiness test comes first because `back()` on an empty vector is undefined.
  const bool lastLeafEmpty = !leaves.empty() && leaves.back().text.empty();

  // Taking a pointer to member lets one lambda read either cached count. A root that is not a
  // `BinaryNode` gives a null row, which keeps "no such count" apart from a count of 0.
  auto rootCount = [&](const char* key, const char* label, std::int32_t BinaryNode::*count) {
    const std::optional<std::int32_t> cached = rootCachedCount(rope, count);
    return cached ? StatsNode::makeInteger(key, label, *cached) : StatsNode::makeNull(key, label);
  };

  std::vector<StatsNode> members = {
      tableOnly(StatsNode::makeInteger("characters", "characters", census.characters)),
      StatsNode::makeInteger("leaves", "leaves", census.leaves),
      StatsNode::makeInteger("binary_nodes", "BinaryNodes", census.binaryNodes),
      StatsNode::makeInteger("unary_nodes", "UnaryNodes", census.unaryNodes),
      StatsNode::makeInteger("unary_with_unary_child", "UnaryNodes with a UnaryNode child",
                             census.unaryWithUnaryChild),
      StatsNode::makeInteger("height", "height (edges from the root to the deepest leaf)",
                             census.height),
      StatsNode::makeInteger("min_leaf_depth", "depth of the shallowest leaf", census.minLeafDepth),
      rootCount("root_leftChars", "root leftChars", &BinaryNode::leftChars),
      rootCount("root_leftLineBreaks", "root leftLineBreaks", &BinaryNode::leftLineBreaks),
      StatsNode::makeInteger("line_break_entries", "line-break entries in all leaves",
                             census.lineBreakEntries),
      StatsNode::makeInteger("longest_leaf", "longest leaf (characters)", census.longestLeaf),
      StatsNode::makeInteger("largest_array", "largest line-break array (entries)",
                             census.largestArray),
      leafCaseFigures(counters),
      StatsNode::makeGroup(
          "joins", "sibling leaves joined",
          {StatsNode::makeInteger("after_left", "after a left child", counters.joinsAfterLeft()),
           StatsNode::makeInteger("after_right", "after a right child", counters.joinsAfterRight())}),
      StatsNode::makeInteger("merged_unary_at_root",
                             "Merged results at the root that were a UnaryNode",
                             counters.mergedUnaryAtRoot()),
      tableOnly(StatsNode::makeInteger(
          "last_leaf_empty", "the last leaf is the empty leaf (1 = yes)", lastLeafEmpty ? 1 : 0)),
      StatsNode::makeString("leaves_sha256", "fingerprint of the leaves (SHA-256)",
                            leavesSha256(leaves)),
  };
  // The text is built from the same `leaves` that were hashed, so one walk of the rope serves
  // both.
  return {StatsNode::makeGroup("rope", "line rope", std::move(members)), ropeText(leaves)};
}
