// The gap buffer's figures after a replay, with every path counter and its work fingerprint.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_probe.h"
#include "gap/gap_verify.h"
#include "tools/replay_mode.h"
#include "tools/stats_report.h"
#include "tools/trace_file.h"

struct GapReport {
  StatsNode figures;  // the group "gap"
  std::string text;   // the final text, read back from the buffer
};

// One insertion of a replay, the way `mode` says, the rules taken going to `probe`.
template <class Probe>
void insertPatch(GapBuffer& buffer, ReplayMode mode, std::int32_t position, const Text& text,
                 const LineBreaks& textBreaks, Probe probe) {
  insertTheWay(mode, buffer, [&](auto&& handed) {
    return insert(std::forward<decltype(handed)>(handed), position, text, textBreaks, probe);
  });
}

// Replays `patches` into the empty gap buffer with the counters on; `gapReportOf` of the result.
[[nodiscard]] GapReport gapReplayReport(std::span<const FilePatch> patches, ReplayMode mode);

// The group "gap": the buffer's figures, the groups "paths" and "assembly" of `counters`, and
// "pieces_sha256" (`piecesSha256`).
[[nodiscard]] GapReport gapReportOf(const GapBuffer& buffer, const GapCounters& counters);

// The SHA-256 of, for each piece in text order, u32 text length, u32 entry count, then each entry
// as i32 (all four bytes little-endian), in hex.
[[nodiscard]] std::string piecesSha256(const GapBuffer& buffer);
// The same of the pieces `gapPieces` read off a buffer.
[[nodiscard]] std::string piecesSha256(std::span<const GapPiece> pieces);
