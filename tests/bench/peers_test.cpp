// The benchmark's peers replay exactly, in every mode: every one ends with the text of the plain
// std::string replay (keeping every version, its last version does), the line-aware one keeps its
// offsets as the structures keep theirs, and none inserts outside its text.
#include "bench/peer_replays.h"

#include <gtest/gtest.h>

#include "bench/kept_versions.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tools/trace_file.h"
#include "trace/edit_trace.h"
#include "trace/replay_loop.h"

namespace {

using Patches = std::vector<FilePatch>;

struct Peer {
  const char* name;
  std::function<std::string(const Patches&)> finalText;
};

std::string gapBufferText(const Patches& patches) {
  GapBuffer buffer = emptyGapBuffer();
  replayTrace(buffer, patches, [](const GapBuffer& b, std::int32_t position, const Text& text,
                                  const LineBreaks& breaks) {
    return insert(b, position, text, breaks);
  });
  return gapText(buffer);
}

std::string lineRopeText(const Patches& patches) {
  LineRope rope;
  replayTrace(rope, patches, [](const LineRope& r, std::int32_t position, const Text& text,
                                const LineBreaks& breaks) {
    return insert(r, text, breaks, position);
  });
  return ropeText(rope);
}

// The two structures first, then the peers of the benchmark.
const Peer Peers[] = {
    {"gap buffer", gapBufferText},
    {"line rope", lineRopeText},
    {"string", [](const Patches& p) { return textOf(replayString(p)); }},
    {"line string", [](const Patches& p) { return textOf(replayLineString(p)); }},
    {"crope", [](const Patches& p) { return textOf(replayCrope(p)); }},
    {"cord", [](const Patches& p) { return textOf(replayCord(p)); }},
    {"crope, persistent", [](const Patches& p) { return textOf(replayCropePersistent(p)); }},
    {"cord, persistent", [](const Patches& p) { return textOf(replayCordPersistent(p)); }},
    {"crope, every version", [](const Patches& p) { return textOf(keepCropeVersions(p).back()); }},
    {"cord, every version", [](const Patches& p) { return textOf(keepCordVersions(p).back()); }},
    {"string, a copy every 100", [](const Patches& p) { return keepStringVersions(p).back(); }},
};

Patches patchesOf(std::initializer_list<std::pair<std::int32_t, std::string_view>> list) {
  Patches patches;
  for (auto [position, text] : list) patches.push_back({position, Text::copyOf(text)});
  return patches;
}

TEST(PeerReplays, EveryPeerEndsWithTheStringReplayText) {
  const Patches patches = builtinTrace().patches;
  const std::string expected = replayString(EditTrace);
  ASSERT_EQ(expected.size(), 93984u);
  for (const Peer& peer : Peers) {
    SCOPED_TRACE(peer.name);
    EXPECT_TRUE(peer.finalText(patches) == expected);  // no 94 KB diff on failure
  }
  // The trace has no carriage return, so the offsets kept along the way are those of the text.
  const LineString line = replayLineString(patches);
  const LineBreaks scanned = lineBreaksOf(expected);
  EXPECT_TRUE(std::ranges::equal(line.breaks, scanned.entries()));
  EXPECT_EQ(line.breaks.size(), 3172u);
}

TEST(PeerReplays, LineOffsetsShiftAndAreNeverRescanned) {
  // A break at the position moves with the text after it; a carriage return and a line feed
  // brought together stay two breaks, and a line feed cut off from its carriage return has none.
  const Patches patches =
      patchesOf({{0, "ab\ncd"}, {0, "x\r\n"}, {8, "\r"}, {9, "\n"}, {5, "y"}, {2, "\n"}});
  const LineString line = replayLineString(patches);
  EXPECT_EQ(line.text, "x\r\n\naby\ncd\r\n");
  EXPECT_EQ(line.breaks, (std::vector<std::int32_t>{1, 2, 7, 10, 11}));
  for (const Peer& peer : Peers) EXPECT_EQ(peer.finalText(patches), line.text) << peer.name;
}

TEST(PeerReplays, RefuseAPositionOutsideTheText) {
  struct Case {
    Patches patches;
    const char* message;
  };
  const Case cases[] = {
      {patchesOf({{0, "ab"}, {3, "c"}}), "insertion at 3 outside a text of 2 characters"},
      {patchesOf({{0, "ab"}, {-1, "c"}}), "insertion at -1 outside a text of 2 characters"},
      {patchesOf({{1, "a"}}), "insertion at 1 outside a text of 0 characters"},
  };
  for (const Case& c : cases) {
    for (const Peer& peer : std::span(Peers).subspan(2)) {  // the structures accept any position
      SCOPED_TRACE(peer.name);
      try {
        (void)peer.finalText(c.patches);
        ADD_FAILURE() << "inserted outside the text";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

}  // namespace
