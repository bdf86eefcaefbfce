/*
 * Replays patches into a gap buffer and turns the outcome into a tree of figures plus the final
 * text. The replay fills a set of counters through a probe, and the report is then built from the
 * finished buffer and those counters. The buffer is read into a list of pieces once, and the
 * totals, the fingerprint and the text all come from that list, so they describe the same state.
 */
#include "tools/gap_stats.h"

#include <algorithm>
#include <vector>

#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_probe.h"
#include "gap/gap_verify.h"
#include "tools/sha256_digest.h"
#include "trace/replay_loop.h"

namespace {

// Builds one row per insertion path, in table order: the key comes from gapPathName, the label
// from the table and the value from the counters.
StatsNode pathFigures(const GapCounters& counters) {
  struct Row {
    GapPath path;
    const char* label;
  };
  static constexpr Row Rows[] = {
      {GapPath::GapEmpty, "at the gap, no piece before it"},
      {GapPath::GapJoin, "at the gap, joined to the piece before it"},
      {GapPath::GapNew, "at the gap, as a new piece"},
      {GapPath::RightPassJoin, "right: passing piece joined"},
      {GapPath::RightPassPush, "right: passing piece pushed"},
      {GapPath::RightEndJoin, "right: text joined to the end of a piece"},
      {GapPath::RightEndNew, "right: text after a piece, as a new piece"},
      {GapPath::RightCutOne, "right: cut, one piece"},
      {GapPath::RightCutPrefix, "right: cut, text joins the prefix"},
      {GapPath::RightCutSuffix, "right: cut, text joins the suffix"},
      {GapPath::RightCutThree, "right: cut, three pieces"},
      {GapPath::RightBeyondEnd, "right: position beyond the end"},
      {GapPath::LeftPassJoin, "left: passing piece joined"},
      {GapPath::LeftPassPush, "left: passing piece pushed"},
      {GapPath::LeftStartJoin, "left: text joined to the start of a piece"},
      {GapPath::LeftStartNew, "left: text before a piece, as a new piece"},
      {GapPath::LeftCutOne, "left: cut, one piece"},
      {GapPath::LeftCutPrefix, "left: cut, text joins the prefix"},
      {GapPath::LeftCutSuffix, "left: cut, text joins the suffix"},
      {GapPath::LeftCutThree, "left: cut, three pieces"},
      {GapPath::LeftBeforeStart, "left: position before the start"},
  };
  // A path added to GapPath and its count without a row here stops the build. Only the number of
  // rows is compared, so each row has to name a different path.
  static_assert(std::size(Rows) == GapPathCount);
  std::vector<StatsNode> rows;
  for (const Row& row : Rows)
    rows.push_back(
        StatsNode::makeInteger(gapPathName(row.path), row.label, counters.pathCount(row.path)));
  return StatsNode::makeGroup("paths", "insertion paths", std::move(rows));
}

StatsNode assemblyFigures(const GapCounters& counters) {
  std::vector<StatsNode> rows;
  // Kinds are reached by casting the index, so the enumerators must run from 0 to
  // BreakRecipeKindCount - 1 without gaps. A new kind then gets its row without a change here.
  for (int k = 0; k < BreakRecipeKindCount; ++k) {
    const auto kind = static_cast<BreakRecipeKind>(k);
    const char* name = breakRecipeKindName(kind);
    rows.push_back(StatsNode::makeInteger(name, std::string("by ") + name,
                                          counters.assemblyCount(kind)));
  }
  rows.push_back(StatsNode::makeInteger("total", "assemblies in all", counters.totalAssemblies()));
  rows.push_back(
      StatsNode::makeInteger("count0", "assemblies of count 0", counters.emptyAssemblies));
  rows.push_back(StatsNode::makeInteger("max_count", "largest count", counters.largestAssembly));
  return StatsNode::makeGroup("assembly", "line-break array assemblies", std::move(rows));
}

}  // namespace

// The probe holds a pointer to the local counters, so they must outlive the replay, and they are
// read only once it has ended.
GapReport gapReplayReport(std::span<const FilePatch> patches, ReplayMode mode) {
  GapCounters counters;
  GapBuffer buffer = emptyGapBuffer();
  replayTrace(buffer, patches, insertingBy(mode, CountingGapProbe{&counters}));
  return gapReportOf(buffer, counters);
}

// The list of pieces is a temporary that lives until the call has returned, so the span over it
// stays valid while it is hashed.
std::string piecesSha256(const GapBuffer& buffer) { return piecesSha256(gapPieces(buffer)); }

// Only the length of a text is hashed, not its characters. Writing the entry count before the
// entries marks where a piece ends: length 5 with entries 1 and 3 feeds 5, 2, 1, 3, which is 16
// bytes.
std::string piecesSha256(std::span<const GapPiece> pieces) {
  Sha256Digest fingerprint;
  for (const GapPiece& piece : pieces) {
    fingerprint.addU32(static_cast<std::uint32_t>(piece.text.length()));
    fingerprint.addU32(static_cast<std::uint32_t>(piece.breaks.count()));
    for (std::int32_t entry : piece.breaks.entries()) fingerprint.addI32(entry);
  }
  return fingerprint.finishHex();
}

GapReport gapReportOf(const GapBuffer& buffer, const GapCounters& counters) {
  const std::vector<GapPiece> pieces = gapPieces(buffer);
  // The sum is kept in 64 bits so that adding up many 32-bit counts does not overflow. The zeros
  // are also the figures reported for a buffer without pieces.
  std::int64_t entries = 0, longestPiece = 0, largestArray = 0;
  for (const GapPiece& piece : pieces) {
    entries += piece.breaks.count();
    longestPiece = std::max<std::int64_t>(longestPiece, piece.text.length());
    largestArray = std::max<std::int64_t>(largestArray, piece.breaks.count());
  }
  // Members are looked up by key, as the fingerprint test does with pieces and pieces_sha256, so
  // renaming a key breaks its readers while a label can change freely.
  std::vector<StatsNode> members = {
      StatsNode::makeInteger("pieces", "pieces", static_cast<std::int64_t>(pieces.size())),
      StatsNode::makeInteger("pieces_before_gap", "pieces before the gap", piecesBeforeGap(buffer)),
      StatsNode::makeInteger("pieces_after_gap", "pieces after the gap", piecesAfterGap(buffer)),
      StatsNode::makeInteger("cursor", "cursor (characters before the gap)", buffer.cursor),
      StatsNode::makeInteger("lineCount", "lineCount (line breaks before the gap)",
                             buffer.lineCount),
      StatsNode::makeInteger("line_break_entries", "line-break entries in all arrays", entries),
      StatsNode::makeInteger("longest_piece", "longest piece (characters)", longestPiece),
      StatsNode::makeInteger("largest_array", "largest line-break array (entries)", largestArray),
      pathFigures(counters),
      assemblyFigures(counters),
      StatsNode::makeString("pieces_sha256", "fingerprint of the pieces (SHA-256)",
                            piecesSha256(pieces)),
  };
  return {StatsNode::makeGroup("gap", "gap buffer", std::move(members)), gapText(pieces)};
}
