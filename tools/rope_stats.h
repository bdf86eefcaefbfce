// The line rope's figures after a replay, with every rule counter and its work fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "rope/line_rope.h"
#include "rope/rope_probe.h"
#include "rope/rope_verify.h"
#include "tools/replay_mode.h"
#include "tools/stats_report.h"
#include "tools/trace_file.h"

struct RopeReport {
  StatsNode figures;  // the group "rope"
  std::string text;   // the final text, read back from the rope
};

// One insertion of a replay, the way `mode` says, the rules taken going to `probe`.
template <class Probe>
void insertPatch(LineRope& rope, ReplayMode mode, std::int32_t position, const Text& text,
                 const LineBreaks& textBreaks, Probe probe) {
  insertTheWay(mode, rope, [&](auto&& handed) {
    return insert(std::forward<decltype(handed)>(handed), text, textBreaks, position, probe);
  });
}

// The count `count` cached in the rope's root, or none where the root is not a `BinaryNode`.
[[nodiscard]] inline std::optional<std::int32_t> rootCachedCount(const LineRope& rope,
                                                                 std::int32_t BinaryNode::*count) {
  const RopeNode& root = *rope.root();
  if (root.kind != NodeKind::Binary) return std::nullopt;
  return asBinary(root).*count;
}

// Replays `patches` into the empty rope with the counters on; `ropeReportOf` of the result.
[[nodiscard]] RopeReport ropeReplayReport(std::span<const FilePatch> patches, ReplayMode mode);

// The group "rope": the rope's figures, the groups "leaf_cases" and "joins" of `counters`, the
// Merged results at the root that were a UnaryNode, and "leaves_sha256" (`leavesSha256`).
[[nodiscard]] RopeReport ropeReportOf(const LineRope& rope, const RopeCounters& counters);

// The SHA-256 of, for each leaf in text order (the empty leaf included), u32 depth (edges from
// the root), u32 text length, u32 entry count, then each entry as i32 (all four bytes
// little-endian), in hex.
[[nodiscard]] std::string leavesSha256(const LineRope& rope);
// The same of the leaves `ropeLeaves` read off a rope.
[[nodiscard]] std::string leavesSha256(std::span<const LeafView> leaves);
