// An insertion into a gap buffer that the buffer alone holds changes its lists in place; when an
// allocation fails part of the way, the buffer must be left exactly as it was. Each insertion of
// several histories is made again and again, its first allocation failing, then its second, and
// so on until it succeeds; after every failure the buffer must have its old counters, cells,
// texts and arrays, and keep its invariants.
//
// The global allocation functions are replaced in this test binary only, which every build
// makes on plain-heap copies of the libraries (tests/CMakeLists.txt): every block comes from the
// heap, so every allocation of the buffer passes through them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"
#include "gap/gap_insert.h"
#include "gap/gap_probe.h"
#include "gap/gap_verify.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/scenario.h"
#include "tests/support/failing_allocation.h"
#include "trace/edit_trace.h"

namespace {

// What a failed insertion must leave as it was: the counters, and for each list its cells with
// their owner counts and the very texts and arrays in them (the same storage, not equal copies).
struct Snapshot {
  std::int32_t cursor;
  std::int32_t lineCount;
  std::vector<std::uintptr_t> lists;
  bool operator==(const Snapshot&) const = default;
};

template <class Element>
void addList(std::vector<std::uintptr_t>& out, const PersistentList<Element>& list,
             bool owners) {
  for (ListView<Element> at = list.view(); !at.empty(); at = at.rest()) {
    out.push_back(reinterpret_cast<std::uintptr_t>(at.cell()));
    if (owners) out.push_back(at.cell()->owners);
    out.push_back(reinterpret_cast<std::uintptr_t>(at.first().rep()));
  }
  out.push_back(0);  // the end of one list
}

// The owner counts are left out for a buffer whose cells a new version may have come to share.
Snapshot snapshot(const GapBuffer& buffer, bool owners = true) {
  Snapshot s{buffer.cursor, buffer.lineCount, {}};
  addList(s.lists, buffer.leftTexts, owners);
  addList(s.lists, buffer.leftBreaks, owners);
  addList(s.lists, buffer.rightTexts, owners);
  addList(s.lists, buffer.rightBreaks, owners);
  return s;
}

// Makes the insertion with its first, second, ... allocation failing until it succeeds, and
// checks the buffer after each failure. Once while another
// handle shares the whole buffer, so that the insertion builds every cell it changes anew (and
// the old buffer is kept), then on the buffer itself, which the insertion changes in place. The
// paths of the successful insertion on the buffer itself are counted into `counters`.
void insertFailingEachAllocation(GapBuffer& buffer, std::int32_t position, const Text& text,
                                 const LineBreaks& textBreaks, GapCounters& counters,
                                 const std::string& where) {
  for (const bool shared : {true, false}) {
    const GapBuffer sharer = shared ? buffer : GapBuffer();
    // Taken with the sharer in place: the owner counts are part of what must stay.
    const Snapshot before = snapshot(buffer);
    const Snapshot beforeCells = snapshot(buffer, false);
    GapCounters attempt;
    const int made = failEachAllocationInTurn(
        [&] {
          attempt = GapCounters();
          insertInPlace(buffer, position, text, textBreaks, CountingGapProbe{&attempt});
        },
        [&](int failing) {
          if (snapshot(buffer) == before) return true;
          ADD_FAILURE() << where << (shared ? ", shared" : "") << ": allocation " << failing
                        << " failed, and the buffer changed"
                        << (verify(buffer).empty() ? "" : ": " + verify(buffer));
          return false;
        });
    if (made < 0) return;
    if (shared) {
      if (!(snapshot(sharer, false) == beforeCells)) {
        ADD_FAILURE() << where << ": the insertion changed the buffer another handle shares";
        return;
      }
      buffer = sharer;  // back to the old buffer, which is the buffer's alone once `sharer` goes
    } else {
      for (int p = 0; p < GapPathCount; ++p) counters.paths[p] += attempt.paths[p];
    }
  }
}

// Empty when the buffer holds what the model holds: invariants, text and every array.
std::string checkAgainst(const GapBuffer& buffer, const BreakModel& model) {
  if (std::string broken = verify(buffer); !broken.empty()) return "verify: " + broken;
  if (gapText(buffer) != model.text()) return "the text differs from the model's";
  std::vector<ModelPiece> pieces;
  for (GapPiece& piece : gapPieces(buffer))
    pieces.push_back({std::move(piece.text), std::move(piece.breaks)});
  return model.compare(pieces);
}

}  // namespace

// The first insertions of the trace, and randomized histories that reach the rarer paths (long
// texts, texts at the join limits, positions at both ends and outside the text). Every few
// insertions an older version is kept for a while, so that the buffer's first cells are its own
// and the cells further in shared: a walk then changes cells in place before it meets shared
// ones. Every path is made to fail.
TEST(GapAllocationFailure, InsertionsOfEveryPathLeaveTheBufferAsItWas) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  struct History {
    std::string name;
    std::vector<ScenarioStep> steps;
  };
  std::vector<History> histories{{"trace", {}}};
  for (const TracePatch& patch : EditTrace) {
    const Text text = patch.text();
    if (text.empty()) continue;
    if (histories[0].steps.size() == 2500) break;
    histories[0].steps.push_back({patch.position, std::string(text.view())});
  }
  for (const ScenarioKind kind :
       {ScenarioKind::Typing, ScenarioKind::LongTexts, ScenarioKind::LimitEdges,
        ScenarioKind::Positions, ScenarioKind::CrLfCuts}) {
    // Drawn against a model of the text alone: the boundaries only steer the positions.
    Scenario scenario(kind, 23);
    BreakModel model;
    History history{scenarioName(kind), {}};
    for (int i = 0; i < 200; ++i) {
      history.steps.push_back(scenario.next(model, {0, static_cast<std::int32_t>(model.length())}));
      model.insert(history.steps.back().position, history.steps.back().text);
    }
    histories.push_back(std::move(history));
  }

  GapCounters counters;
  for (const History& history : histories) {
    BreakModel model;
    GapBuffer buffer = emptyGapBuffer();
    GapBuffer older;
    for (std::size_t i = 0; i < history.steps.size(); ++i) {
      const ScenarioStep& step = history.steps[i];
      if (i % 8 == 0) older = buffer;
      if (i % 8 == 4) older = GapBuffer();
      const Text text = Text::copyOf(step.text);
      const LineBreaks textBreaks = lineBreaksOf(text);
      insertFailingEachAllocation(buffer, static_cast<std::int32_t>(step.position), text,
                                  textBreaks, counters,
                                  history.name + " insertion " + std::to_string(i));
      if (HasFailure()) return;
      model.insert(step.position, step.text);
      if (i % 50 == 0 || i + 1 == history.steps.size()) {
        const std::string problem = checkAgainst(buffer, model);
        ASSERT_EQ(problem, "") << history.name << " insertion " << i;
      }
    }
  }
  for (int p = 0; p < GapPathCount; ++p)
    EXPECT_GT(counters.paths[p], 0) << "path " << p << " was never taken";
}

// A walk over many pieces that join one another, more than the walk's record keeps without
// allocating: the growth of the record and the placement after the walk fail too, after many
// passes changed cells in place. Both ways, and with the first piece's cells the buffer's own
// and the rest shared with an older version, so that the walk meets shared cells part of the
// way.
TEST(GapAllocationFailure, LongWalkOfJoiningPiecesIsUndone) {
  if (!plainHeap()) GTEST_SKIP() << "blocks come from the free lists in this build";
  const Text ab = Text::copyOf("ab");
  const LineBreaks noBreaks = lineBreaksOf(ab);
  constexpr int Pieces = 20;
  struct Case {
    const char* name;
    bool piecesBeforeGap;  // the walk goes left, to the start
    bool restShared;
  };
  for (const Case& c : {Case{"right", false, false}, Case{"left", true, false},
                        Case{"right, rest shared", false, true},
                        Case{"left, rest shared", true, true}}) {
    // Twenty separate pieces "ab" on one side of the gap, as cuts leave them.
    GapBuffer buffer = emptyGapBuffer();
    std::string text;
    for (int i = 0; i < Pieces; ++i) {
      (c.piecesBeforeGap ? buffer.leftTexts : buffer.rightTexts).pushFront(ab);
      (c.piecesBeforeGap ? buffer.leftBreaks : buffer.rightBreaks).pushFront(noBreaks);
      text += "ab";
    }
    if (c.piecesBeforeGap) buffer.cursor = 2 * Pieces;
    ASSERT_EQ(verify(buffer), "");
    BreakModel model;
    model.insert(0, text);
    GapBuffer older;
    if (c.restShared) {
      // An insertion inside the piece next to the gap gives it cells of its own.
      older = buffer;
      const std::int32_t inside = c.piecesBeforeGap ? 2 * Pieces - 1 : 1;
      buffer = insert(std::move(buffer), inside, Text::copyOf("x"), lineBreaksOf("x"));
      model.insert(inside, "x");
    }
    GapCounters counters;
    const std::int32_t far = c.piecesBeforeGap ? 0 : static_cast<std::int32_t>(model.length());
    insertFailingEachAllocation(buffer, far, ab, noBreaks, counters, c.name);
    if (HasFailure()) return;
    model.insert(far, "ab");
    EXPECT_EQ(checkAgainst(buffer, model), "") << c.name;
    // The first piece passed is pushed, the last one takes the text at its far edge.
    EXPECT_EQ(counters.pathCount(GapPath::RightPassJoin) +
                  counters.pathCount(GapPath::LeftPassJoin),
              Pieces - 2)
        << c.name;
  }
}
