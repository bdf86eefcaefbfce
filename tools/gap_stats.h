// The gap buffer's figures after a replay, with every path counter and its work fingerprint.
#pragma once

#include <span>
#include <string>

#include "tools/stats_report.h"
#include "tools/trace_file.h"

struct GapReport {
  StatsNode figures;  // the group "gap"
  std::string text;   // the final text, read back from the buffer
};

// Replays `patches` into the empty gap buffer with the counters on. The group "gap" holds the
// final buffer's figures, the groups "paths" and "assembly", and "pieces_sha256": the SHA-256 of,
// for each piece in text order, u32 text length, u32 entry count, then each entry as i32 (all
// four bytes little-endian).
[[nodiscard]] GapReport gapReplayReport(std::span<const FilePatch> patches);
