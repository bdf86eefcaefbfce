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

GapBuffer replayCounted(std::span<const FilePatch> patches, GapCounters& counters) {
  GapBuffer buffer = emptyGapBuffer();
  replayTrace(buffer, patches, [&counters](const GapBuffer& current, std::int32_t position,
                                      const Text& text, const LineBreaks& textBreaks) {
    return insert(current, position, text, textBreaks, CountingGapProbe{&counters});
  });
  return buffer;
}

StatsNode pathFigures(const GapCounters& counters) {
  struct Row {
    GapPath path;
    const char* key;
    const char* label;
  };
  static constexpr Row Rows[] = {
      {GapPath::GapEmpty, "gap_empty", "at the gap, no piece before it"},
      {GapPath::GapJoin, "gap_join", "at the gap, joined to the piece before it"},
      {GapPath::GapNew, "gap_new", "at the gap, as a new piece"},
      {GapPath::RightPassJoin, "right_pass_join", "right: passing piece joined"},
      {GapPath::RightPassPush, "right_pass_push", "right: passing piece pushed"},
      {GapPath::RightEndJoin, "right_end_join", "right: text joined to the end of a piece"},
      {GapPath::RightEndNew, "right_end_new", "right: text after a piece, as a new piece"},
      {GapPath::RightCutOne, "right_cut_one", "right: cut, one piece"},
      {GapPath::RightCutPrefix, "right_cut_prefix", "right: cut, text joins the prefix"},
      {GapPath::RightCutSuffix, "right_cut_suffix", "right: cut, text joins the suffix"},
      {GapPath::RightCutThree, "right_cut_three", "right: cut, three pieces"},
      {GapPath::RightBeyondEnd, "right_beyond_end", "right: position beyond the end"},
      {GapPath::LeftPassJoin, "left_pass_join", "left: passing piece joined"},
      {GapPath::LeftPassPush, "left_pass_push", "left: passing piece pushed"},
      {GapPath::LeftStartJoin, "left_start_join", "left: text joined to the start of a piece"},
      {GapPath::LeftStartNew, "left_start_new", "left: text before a piece, as a new piece"},
      {GapPath::LeftCutOne, "left_cut_one", "left: cut, one piece"},
      {GapPath::LeftCutPrefix, "left_cut_prefix", "left: cut, text joins the prefix"},
      {GapPath::LeftCutSuffix, "left_cut_suffix", "left: cut, text joins the suffix"},
      {GapPath::LeftCutThree, "left_cut_three", "left: cut, three pieces"},
      {GapPath::LeftBeforeStart, "left_before_start", "left: position before the start"},
  };
  static_assert(std::size(Rows) == GapPathCount);
  std::vector<StatsNode> rows;
  for (const Row& row : Rows)
    rows.push_back(StatsNode::makeInteger(row.key, row.label, counters.pathCount(row.path)));
  return StatsNode::makeGroup("paths", "insertion paths", std::move(rows));
}

StatsNode assemblyFigures(const GapCounters& counters) {
  struct Row {
    BreakRecipeKind kind;
    const char* name;
  };
  static constexpr Row Rows[] = {
      {BreakRecipeKind::Concat, "Concat"},         {BreakRecipeKind::ConcatHead, "ConcatHead"},
      {BreakRecipeKind::ConcatTail, "ConcatTail"}, {BreakRecipeKind::ShiftUp, "ShiftUp"},
      {BreakRecipeKind::ShiftDown, "ShiftDown"},   {BreakRecipeKind::Splice, "Splice"},
      {BreakRecipeKind::TailFrom, "TailFrom"},     {BreakRecipeKind::TailAfter, "TailAfter"},
  };
  static_assert(std::size(Rows) == BreakRecipeKindCount);
  std::vector<StatsNode> rows;
  for (const Row& row : Rows)
    rows.push_back(StatsNode::makeInteger(row.name, std::string("by ") + row.name,
                                          counters.assemblyCount(row.kind)));
  rows.push_back(StatsNode::makeInteger("total", "assemblies in all", counters.totalAssemblies()));
  rows.push_back(
      StatsNode::makeInteger("count0", "assemblies of count 0", counters.emptyAssemblies));
  rows.push_back(StatsNode::makeInteger("max_count", "largest count", counters.largestAssembly));
  return StatsNode::makeGroup("assembly", "line-break array assemblies", std::move(rows));
}

}  // namespace

GapReport gapReplayReport(std::span<const FilePatch> patches) {
  GapCounters counters;
  const GapBuffer buffer = replayCounted(patches, counters);
  const std::vector<GapPiece> pieces = gapPieces(buffer);
  std::int64_t entries = 0, longestPiece = 0, largestArray = 0;
  Sha256Digest fingerprint;
  for (const GapPiece& piece : pieces) {
    fingerprint.addU32(static_cast<std::uint32_t>(piece.text.length()));
    fingerprint.addU32(static_cast<std::uint32_t>(piece.breaks.count()));
    for (std::int32_t entry : piece.breaks.entries()) fingerprint.addI32(entry);
    entries += piece.breaks.count();
    longestPiece = std::max<std::int64_t>(longestPiece, piece.text.length());
    largestArray = std::max<std::int64_t>(largestArray, piece.breaks.count());
  }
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
                            fingerprint.finishHex()),
  };
  return {StatsNode::makeGroup("gap", "gap buffer", std::move(members)), gapText(buffer)};
}
