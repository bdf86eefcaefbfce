// The line rope's figures after a replay, with every rule counter and its work fingerprint.
#pragma once

#include <span>
#include <string>

#include "tools/stats_report.h"
#include "tools/trace_file.h"

struct RopeReport {
  StatsNode figures;  // the group "rope"
  std::string text;   // the final text, read back from the rope
};

// Replays `patches` into the empty rope with the counters on. The group "rope" holds the final
// rope's figures, the groups "leaf_cases" and "joins", the Merged results at the root that were
// a UnaryNode, and "leaves_sha256": the SHA-256 of, for each leaf in text order (the empty leaf
// included), u32 depth (edges from the root), u32 text length, u32 entry count, then each entry
// as i32 (all four bytes little-endian).
[[nodiscard]] RopeReport ropeReplayReport(std::span<const FilePatch> patches);
