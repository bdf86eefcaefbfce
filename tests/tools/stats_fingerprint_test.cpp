// The work fingerprints of replay_stats against their byte layout as the porting guide
// (docs/porting.md) gives it, written out here from the pieces and leaves of the structures
// replayed again: a change of what the report hashes (a field left out, another order or width)
// no longer matches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tools/gap_stats.h"
#include "tools/rope_stats.h"
#include "tools/sha256_digest.h"
#include "tools/trace_file.h"
#include "trace/replay_loop.h"

namespace {

// Four bytes, least significant first.
void put32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xff);
}

void putEntries(std::string& bytes, const LineBreaks& breaks) {
  put32(bytes, static_cast<std::uint32_t>(breaks.count()));
  for (std::int32_t entry : breaks.entries()) put32(bytes, static_cast<std::uint32_t>(entry));
}

const StatsNode& member(const StatsNode& group, const std::string& key) {
  auto found = std::find_if(group.children.begin(), group.children.end(),
                            [&](const StatsNode& child) { return child.key == key; });
  if (found == group.children.end()) throw std::runtime_error("no member " + key);
  return *found;
}

struct Case {
  const char* name;
  std::vector<FilePatch> patches;
};

TEST(StatsFingerprints, AreTheHashOfThePiecesAndLeavesLaidOutAsDocumented) {
  const Case cases[] = {
      {"the built-in trace", builtinTrace().patches},
      {"no patches: no piece, and the rope's one empty leaf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const FilePatch> patches(c.patches);

    GapBuffer buffer = emptyGapBuffer();
    replayTrace(buffer, patches, [](GapBuffer current, std::int32_t position, const Text& text,
                                    const LineBreaks& breaks) {
      return insert(std::move(current), position, text, breaks);
    });
    // For each piece in text order: u32 text length, u32 entry count, each entry as i32.
    std::string pieceBytes, text;
    const std::vector<GapPiece> pieces = gapPieces(buffer);
    for (const GapPiece& piece : pieces) {
      put32(pieceBytes, static_cast<std::uint32_t>(piece.text.length()));
      putEntries(pieceBytes, piece.breaks);
      text += piece.text.view();
    }
    const GapReport gap = gapReplayReport(patches, ReplayMode::InPlace);
    ASSERT_EQ(text, gap.text);
    EXPECT_EQ(member(gap.figures, "pieces").integer, static_cast<std::int64_t>(pieces.size()));
    EXPECT_EQ(member(gap.figures, "pieces_sha256").string, sha256Hex(pieceBytes));

    LineRope rope;
    replayTrace(rope, patches, [](LineRope current, std::int32_t position, const Text& text,
                                  const LineBreaks& breaks) {
      return insert(std::move(current), text, breaks, position);
    });
    // For each leaf in text order, the empty one included: u32 depth, u32 text length, u32 entry
    // count, each entry as i32.
    std::string leafBytes;
    text.clear();
    std::int32_t deepest = 0;
    const std::vector<LeafView> leaves = ropeLeaves(rope);
    for (const LeafView& leaf : leaves) {
      put32(leafBytes, static_cast<std::uint32_t>(leaf.depth));
      put32(leafBytes, static_cast<std::uint32_t>(leaf.text.length()));
      putEntries(leafBytes, leaf.lineBreaks);
      text += leaf.text.view();
      deepest = std::max(deepest, leaf.depth);
    }
    const RopeReport report = ropeReplayReport(patches, ReplayMode::InPlace);
    ASSERT_EQ(text, report.text);
    EXPECT_EQ(member(report.figures, "leaves").integer, static_cast<std::int64_t>(leaves.size()));
    EXPECT_EQ(member(report.figures, "height").integer, deepest);
    EXPECT_EQ(member(report.figures, "leaves_sha256").string, sha256Hex(leafBytes));
  }
}

}  // namespace
