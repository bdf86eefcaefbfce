// The characters each structure copies or moves per insertion, handed over as the programs
// insert, beside those `std::string` moves: the table of bench/README.md ("What the rules copy").
//
//   build/bench/bench/copied_characters [TRACE_FILE...]
//
// For the built-in trace and each file, one line: the gap buffer's characters per insertion (a
// one-piece cut edited in place moves the suffix and writes the text; one into a new text
// writes the whole piece), the share of insertions that cut one piece and of those cuts made
// in place; the same for the rope's M1 (the part after the cut, or the whole leaf); and the
// characters `std::string` moves (those after the position). Each insertion is looked at before
// it is made, by the structures' own tests (`openOnePieceInPlace`, the rope's descent and
// `openLeafInPlace`), then made by the structures' own `insert`.
#include <cstdio>
#include <exception>
#include <string>

#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "rope/line_rope.h"
#include "tools/trace_file.h"
#include "trace/replay_loop.h"

namespace {

struct Share {
  double chars = 0;
  long taken = 0;    // insertions that take the rule (one-piece cut, M1)
  long inPlace = 0;  // of those, made in the structure's own blocks
};

// The gap buffer's one-piece cut of the insertion about to be made into `buffer`, if it takes one.
template <gap_detail::GapSide Side>
void lookAtCut(GapBuffer& buffer, std::int32_t position, const Text& text,
               const LineBreaks& textBreaks, Share& share) {
  using namespace gap_detail;
  if (!insideFirst<Side>(buffer, position)) return;
  TextList& texts = buffer.*Side.from.texts;
  BreaksList& breaks = buffer.*Side.from.breaks;
  const Text& s = texts.first();
  if (onePieceCount(s, breaks.first(), text, textBreaks) < 0) return;
  ++share.taken;
  const std::int32_t start = Side.sBeforeGap ? buffer.cursor - s.length() : buffer.cursor;
  if (openOnePieceInPlace(texts, breaks, text.length(), textBreaks.count())) {
    ++share.inPlace;
    share.chars += s.length() - (position - start) + text.length();
  } else {
    share.chars += s.length() + text.length();
  }
}

// The rope's M1 of the insertion about to be made into `rope`, if it takes it. The replay hands
// the rope over, so it alone holds every node of the path.
void lookAtM1(const LineRope& rope, std::int32_t position, const Text& text,
              const LineBreaks& textBreaks, Share& share) {
  LineRope shared = rope;  // a second handle: the descent changes nothing
  const ProbedInsertion<NoRopeProbe> ins{{text, textBreaks, text.length(), textBreaks.count()}, {}};
  DescentPath path;
  const rope_detail::Landing landing = rope_detail::descend(
      *rope_detail::RootSlot::of(shared).mutableNode(), position, path, false, ins);
  Leaf& leaf = *landing.leaf;
  const std::int32_t n = leaf.text.length(), k = leaf.lineBreaks.count();
  const std::int32_t p = landing.position;
  if (!(p > 0 && p < n && fitsInLeaf(n, text.length(), k, textBreaks.count()))) return;
  ++share.taken;
  // The second handle holds the root only: below it, the owner counts are the handed-over
  // rope's, which alone holds every node of the path, and opening an edit changes nothing.
  const bool inPlace = static_cast<bool>(openLeafInPlace(leaf, text.length(), textBreaks.count()));
  share.inPlace += inPlace;
  share.chars += inPlace ? n - p + text.length() : n + text.length();
}

template <class Patches>
void report(const std::string& name, const Patches& patches) {
  long insertions = 0;
  Share gap, rope;
  double moved = 0;
  GapBuffer buffer = emptyGapBuffer();
  replayTrace(buffer, patches, [&](GapBuffer&& b, std::int32_t position, const Text& text,
                                   const LineBreaks& textBreaks) {
    ++insertions;
    if (position > b.cursor)
      lookAtCut<gap_detail::MovingRight>(b, position, text, textBreaks, gap);
    else if (position < b.cursor)
      lookAtCut<gap_detail::MovingLeft>(b, position, text, textBreaks, gap);
    return insert(std::move(b), position, text, textBreaks);
  });
  LineRope line;
  std::string plain;
  replayTrace(line, patches, [&](LineRope&& r, std::int32_t position, const Text& text,
                                 const LineBreaks& textBreaks) {
    const auto at = static_cast<std::size_t>(
        position < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(position), plain.size()));
    moved += static_cast<double>(plain.size() - at);
    plain.insert(at, text.view());
    lookAtM1(r, position, text, textBreaks, rope);
    return insert(std::move(r), text, textBreaks, position);
  });
  const auto percent = [](long part, long whole) { return whole ? 100 * part / whole : 0; };
  std::printf("| %s | %.0f (%ld %% cut one piece, %ld %% of those in place) | %.0f (%ld %% M1, "
              "%ld %% in place) | %.0f |\n",
              name.c_str(), gap.chars / insertions, percent(gap.taken, insertions),
              percent(gap.inPlace, gap.taken), rope.chars / insertions,
              percent(rope.taken, insertions), percent(rope.inPlace, rope.taken),
              moved / insertions);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::printf("| trace | gap buffer, characters per insertion | rope | std::string, moved |\n"
                "|---|---|---|---|\n");
    report("builtin", EditTrace);
    for (int i = 1; i < argc; ++i) {
      const FileTrace trace = readTraceFile(argv[i]);
      std::string name = argv[i];
      name = name.substr(name.find_last_of('/') + 1);
      report(name.substr(0, name.find('.')), trace.patches);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "copied_characters: %s\n", e.what());
    return 1;
  }
  return 0;
}
