/*
 * Replays a trace into a gap buffer and a rope side by side and writes a JSON header line, then
 * one line for each patch. During an insertion the probes count the rules taken and append them as
 * JSON to two event strings; after it, a second callback puts those events and the new state of
 * both structures into a line, writes it and empties the strings. The final structures and
 * counters are returned for the report. Stream errors are not checked here, so the caller has to
 * test `out` afterwards.
 */
#include "tools/step_log.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gap/gap_verify.h"
#include "rope/measure.h"
#include "tools/gap_stats.h"
#include "tools/escaped_text.h"
#include "tools/rope_stats.h"
#include "tools/sha256_digest.h"
#include "trace/replay_loop.h"

namespace {

void appendInteger(std::string& out, std::int64_t value) { out += std::to_string(value); }

// `"key":`, after a comma unless it opens its object.
void appendKey(std::string& out, std::string_view key) {
  // `out` must already hold at least the opening brace, as `back()` on an empty string is
  // undefined. The key is written unescaped, so it has to be plain text.
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
}

// One event of a line's list, {"kind":"name"}, left open for members to follow.
void openEvent(std::string& events, std::string_view kind, std::string_view name) {
  // `events` holds the inside of a JSON list without its brackets, so an empty string means that
  // no event has come yet and no comma is due.
  if (!events.empty()) events += ',';
  events += "{\"";
  events += kind;
  events += "\":\"";
  events += name;
  events += '"';
}
void appendEvent(std::string& events, std::string_view kind, std::string_view name) {
  openEvent(events, kind, name);
  events += '}';
}

// The probes of a logged replay: each counts as the counting probe does and adds the event to
// the list of the structure's current line.
struct StepGapProbe {
  // Neither pointer is owned: both targets have to outlive every copy of the probe. Being
  // pointers, they also let the const methods below change what they point to.
  GapCounters* counters;
  std::string* events;

  void path(GapPath p) const {
    CountingGapProbe{counters}.path(p);
    appendEvent(*events, "path", gapPathName(p));
  }
  void assembly(BreakRecipeKind kind, std::int32_t count) const {
    CountingGapProbe{counters}.assembly(kind, count);
    // The event is left open to take a second member: a count of 3 ends up as
    // {"assembly":"...","count":3}, with the kind's name in place of the dots.
    openEvent(*events, "assembly", breakRecipeKindName(kind));
    appendKey(*events, "count");
    appendInteger(*events, count);
    *events += '}';
  }
};

struct StepRopeProbe {
  RopeCounters* counters;
  std::string* events;

  void leafCase(LeafCase c) const {
    CountingRopeProbe{counters}.leafCase(c);
    appendEvent(*events, "leaf_case", leafCaseName(c));
  }
  void row(RebuildRow r) const {
    CountingRopeProbe{counters}.row(r);
    appendEvent(*events, "row", rebuildRowName(r));
  }
};

// Bundles the two structures so that a single `replayTrace` call drives both through the same
// patches, in step.
struct BothStructures {
  GapBuffer gap = emptyGapBuffer();
  LineRope rope;
};

}  // namespace

StepLogReplay replayWithStepLog(const FileTrace& trace, ReplayMode mode,
                                std::int64_t digestEvery, std::ostream& out) {
  StepLogReplay result;
  // The header states the number of patches, so a reader can tell a log that was cut short from a
  // whole one.
  std::string line = "{";
  appendKey(line, "format");
  appendJsonString(line, StepLogFormat);
  appendKey(line, "version");
  appendInteger(line, StepLogVersion);
  appendKey(line, "trace");
  appendJsonString(line, trace.name);
  appendKey(line, "patches");
  appendInteger(line, static_cast<std::int64_t>(trace.patches.size()));
  line += "}\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));

  std::string gapEvents, ropeEvents;
  // The probes point into `result` and at the two strings above, so these must stay in place until
  // the replay is over.
  const StepGapProbe gapProbe{&result.gapCounters, &gapEvents};
  const StepRopeProbe ropeProbe{&result.ropeCounters, &ropeEvents};
  BothStructures both;
  std::int64_t index = 0;
  replayTrace(
      both, trace.patches,
      [&](BothStructures&& current, std::int32_t position, const Text& text,
          const LineBreaks& textBreaks) {
        // The pair is moved even in persistent mode; `mode` takes effect one level down, where
        // `insertPatch` hands each structure over or passes it as const.
        BothStructures next = std::move(current);
        insertPatch(next.gap, mode, position, text, textBreaks, gapProbe);
        insertPatch(next.rope, mode, position, text, textBreaks, ropeProbe);
        return next;
      },
      [&](const FilePatch& patch, const LineBreaks& textBreaks) {
        // This callback reads `both`, not an argument, so it relies on `replayTrace` having stored
        // the new version there before the call.
        line.clear();  // assign("{") draws a false -Wrestrict warning from GCC 12
        line += '{';
        appendKey(line, "patch");
        appendInteger(line, index);
        appendKey(line, "position");
        appendInteger(line, patch.position);
        appendKey(line, "text");
        appendJsonString(line, patch.text().view());
        appendKey(line, "text_length");
        appendInteger(line, patch.text().length());
        appendKey(line, "text_entries");
        line += '[';
        for (std::int32_t entry : textBreaks.entries()) {
          // Entries are numbers, so the line ends in '[' only before the first one, and no
          // separate flag is needed.
          if (line.back() != '[') line += ',';
          appendInteger(line, entry);
        }
        line += ']';

        const GapBuffer& gap = both.gap;
        appendKey(line, "gap");
        line += "{\"events\":[";
        line += gapEvents;
        line += ']';
        appendKey(line, "cursor");
        appendInteger(line, gap.cursor);
        appendKey(line, "lineCount");
        appendInteger(line, gap.lineCount);
        appendKey(line, "pieces_before_gap");
        appendInteger(line, piecesBeforeGap(gap));
        appendKey(line, "pieces_after_gap");
        appendInteger(line, piecesAfterGap(gap));
        line += '}';

        const RopeNode& root = *both.rope.root();
        appendKey(line, "rope");
        line += "{\"events\":[";
        line += ropeEvents;
        line += ']';
        // Pairs each JSON key with the member it reports. A root without cached counts gives null
        // for both, so every line has the same keys.
        for (const auto& [key, count] :
             {std::pair{"root_leftChars", &BinaryNode::leftChars},
              std::pair{"root_leftLineBreaks", &BinaryNode::leftLineBreaks}}) {
          appendKey(line, key);
          if (const std::optional<std::int32_t> cached = rootCachedCount(both.rope, count))
            appendInteger(line, *cached);
          else
            line += "null";
        }
        appendKey(line, "characters");
        appendInteger(line, measure(root).chars);
        line += '}';

        // The first test switches digests off at 0 and also guards the division. `index` starts at
        // 0, hence the + 1: with `digestEvery` 3, the patches numbered 2, 5 and 8 carry digests.
        if (digestEvery > 0 && (index + 1) % digestEvery == 0) {
          appendKey(line, "digests");
          line += '{';
          // Collected once for two hashes. The text hash comes from the gap buffer alone; the rope
          // is represented by its leaves.
          const std::vector<GapPiece> pieces = gapPieces(gap);
          appendKey(line, "text_sha256");
          appendJsonString(line, sha256Hex(gapText(pieces)));
          appendKey(line, "pieces_sha256");
          appendJsonString(line, piecesSha256(pieces));
          appendKey(line, "leaves_sha256");
          appendJsonString(line, leavesSha256(both.rope));
          line += '}';
        }
        line += "}\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        // Emptied only after the line is written; otherwise the next patch would repeat these
        // events. They are cleared in place because the probes keep pointing at them.
        gapEvents.clear();
        ropeEvents.clear();
        ++index;
      });
  // Moved out only now that no callback will read `both` again.
  result.gap = std::move(both.gap);
  result.rope = std::move(both.rope);
  return result;
}
