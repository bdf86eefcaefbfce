// Insertion into small gap buffers: where every rule puts the text, the pieces and arrays it
// makes, the counters, the paths taken, and that the argument buffer stays as it was.
#include "gap/gap_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/line_breaks_of.h"
#include "gap/gap_probe.h"
#include "gap/gap_verify.h"
#include "common/splice_chars.h"
#include "common/splice_text.h"
#include "tests/support/splice_copy_checks.h"

// Paths print as their number in failure messages.
static void PrintTo(GapPath path, std::ostream* out) { *out << "path " << static_cast<int>(path); }

namespace {

using Entries = std::vector<std::int32_t>;

struct PieceValue {
  std::string text;
  Entries breaks;
  bool operator==(const PieceValue&) const = default;
};

// A piece whose array is that of its text alone.
PieceValue piece(std::string text) {
  const LineBreaks breaks = lineBreaksOf(text);
  return {std::move(text), {breaks.entries().begin(), breaks.entries().end()}};
}
PieceValue piece(std::string text, Entries breaks) { return {std::move(text), std::move(breaks)}; }

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The pieces on each side of the gap, both in text order.
struct Layout {
  std::vector<PieceValue> before;
  std::vector<PieceValue> after;
  bool operator==(const Layout&) const = default;
};

void PrintTo(const Layout& layout, std::ostream* out) {
  auto side = [out](const std::vector<PieceValue>& pieces) {
    for (const PieceValue& p : pieces) {
      *out << " \"";
      for (char c : p.text.size() > 24 ? p.text.substr(0, 20) + "..." : p.text)
        *out << (c == '\n'   ? std::string("\\n")
                 : c == '\r' ? std::string("\\r")
                             : std::string(1, c));
      *out << "\"(" << p.text.size() << ")[";
      for (std::size_t i = 0; i < p.breaks.size(); ++i) *out << (i ? "," : "") << p.breaks[i];
      *out << "]";
    }
  };
  *out << "before:";
  side(layout.before);
  *out << " | after:";
  side(layout.after);
}

Layout layoutOf(const GapBuffer& buffer) {
  Layout layout;
  const std::int64_t before = piecesBeforeGap(buffer);
  std::int64_t index = 0;
  for (const GapPiece& p : gapPieces(buffer)) {
    PieceValue value{std::string(p.text.view()),
                     {p.breaks.entries().begin(), p.breaks.entries().end()}};
    (index++ < before ? layout.before : layout.after).push_back(std::move(value));
  }
  return layout;
}

// A buffer holding exactly these pieces, built directly so that each case starts from the layout
// it is about.
GapBuffer bufferOf(const Layout& layout) {
  GapBuffer buffer;
  for (const PieceValue& p : layout.before) {
    buffer.leftTexts =
        PersistentList<Text>::push(Text::copyOf(p.text), std::move(buffer.leftTexts));
    buffer.leftBreaks = PersistentList<LineBreaks>::push(LineBreaks::copyOf(p.breaks),
                                                         std::move(buffer.leftBreaks));
    buffer.cursor += static_cast<std::int32_t>(p.text.size());
    buffer.lineCount += static_cast<std::int32_t>(p.breaks.size());
  }
  for (auto p = layout.after.rbegin(); p != layout.after.rend(); ++p) {
    buffer.rightTexts =
        PersistentList<Text>::push(Text::copyOf(p->text), std::move(buffer.rightTexts));
    buffer.rightBreaks = PersistentList<LineBreaks>::push(LineBreaks::copyOf(p->breaks),
                                                          std::move(buffer.rightBreaks));
  }
  return buffer;
}

// The values of one list, first element first: the texts, or the arrays' entries.
std::vector<std::string> valuesOf(const PersistentList<Text>& texts) {
  std::vector<std::string> values;
  for (ListView<Text> v = texts.view(); !v.empty(); v = v.rest())
    values.emplace_back(v.first().view());
  return values;
}
std::vector<Entries> valuesOf(const PersistentList<LineBreaks>& breaks) {
  std::vector<Entries> values;
  for (ListView<LineBreaks> v = breaks.view(); !v.empty(); v = v.rest())
    values.emplace_back(v.first().entries().begin(), v.first().entries().end());
  return values;
}

std::map<GapPath, std::int64_t> pathsOf(const GapCounters& counters) {
  std::map<GapPath, std::int64_t> taken;
  for (int i = 0; i < GapPathCount; ++i)
    if (counters.paths[static_cast<std::size_t>(i)] != 0)
      taken[static_cast<GapPath>(i)] = counters.paths[static_cast<std::size_t>(i)];
  return taken;
}

struct InsertCase {
  const char* what;
  Layout start;
  std::int32_t position;
  std::string text;
  Layout expected;
  std::map<GapPath, std::int64_t> paths;
};

// Runs one case: the result's pieces, arrays, counters (verify checks cursor and lineCount
// against the pieces before the gap) and paths, and the argument buffer unchanged. Then the
// same insertion in place, into a buffer that holds every cell alone, as the programs' does:
// the cells are changed where they are instead of made anew, and the result must be the same.
void runCase(const InsertCase& c) {
  SCOPED_TRACE(c.what);
  const GapBuffer start = bufferOf(c.start);
  ASSERT_EQ(verify(start), "");
  const Text text = Text::copyOf(c.text);
  GapCounters counters;
  const GapBuffer result =
      insert(start, c.position, text, lineBreaksOf(text), CountingGapProbe{&counters});
  EXPECT_EQ(verify(result), "");
  EXPECT_EQ(layoutOf(result), c.expected);
  EXPECT_EQ(pathsOf(counters), c.paths);
  EXPECT_EQ(layoutOf(start), c.start);

  SCOPED_TRACE("in place");
  GapBuffer alone = bufferOf(c.start);
  GapCounters inPlaceCounters;
  insertInPlace(alone, c.position, text, lineBreaksOf(text), CountingGapProbe{&inPlaceCounters});
  EXPECT_EQ(verify(alone), "");
  EXPECT_EQ(layoutOf(alone), c.expected);
  EXPECT_EQ(pathsOf(inPlaceCounters), c.paths);
}

const std::string A1000 = repeat('a', 1000);

TEST(GapInsert, AtTheGap) {
  const InsertCase cases[] = {
      {"into the empty buffer", {}, 0, "abc", {{piece("abc")}, {}}, {{GapPath::GapEmpty, 1}}},
      {"1,000 + 24 characters are joined", {{piece(A1000)}, {piece("z")}}, 1000, repeat('x', 24),
       {{piece(A1000 + repeat('x', 24))}, {piece("z")}}, {{GapPath::GapJoin, 1}}},
      {"1,000 + 25 characters are not", {{piece(A1000)}, {}}, 1000, repeat('x', 25),
       {{piece(A1000), piece(repeat('x', 25))}, {}}, {{GapPath::GapNew, 1}}},
      {"20 + 12 line breaks are joined", {{piece(repeat('\n', 20))}, {}}, 20, repeat('\n', 12),
       {{piece(repeat('\n', 32))}, {}}, {{GapPath::GapJoin, 1}}},
      {"20 + 13 line breaks are not", {{piece(repeat('\n', 20))}, {}}, 20, repeat('\n', 13),
       {{piece(repeat('\n', 20)), piece(repeat('\n', 13))}, {}}, {{GapPath::GapNew, 1}}},
  };
  for (const InsertCase& c : cases) runCase(c);
}

// The same cuts made from both sides: S is the piece after the gap (moving right) or before it
// (moving left); the pieces made are the same, only their sides differ.
TEST(GapInsert, CutRulesInBothDirections) {
  const std::string x2000 = repeat('x', 2000);
  const std::string b20 = repeat('b', 20), c30 = repeat('c', 30);
  const std::string crlf = "a\r\nb";
  struct Cut {
    const char* what;
    std::string piece;
    std::int32_t f;
    std::string text;
    std::vector<PieceValue> ending;    // the pieces that end at or before the gap afterwards
    std::vector<PieceValue> starting;  // the pieces after the gap afterwards
    GapPath right, left;
  };
  const Cut cuts[] = {
      {"one piece: 10 + 5 characters, the piece with 2 breaks", "01\n345\n789", 4, "abcde",
       {}, {piece("01\n3abcde45\n789")}, GapPath::RightCutOne, GapPath::LeftCutOne},
      {"\"ab\\ncd\" at 3: the exact hit k = 0 keeps the break in the prefix", "ab\ncd", 3, x2000,
       {piece("ab\n", {2}), piece(x2000)}, {piece("cd", {})}, GapPath::RightCutThree,
       GapPath::LeftCutThree},
      {"\"ab\\ncd\" at 2: k = -1, the break goes to the suffix", "ab\ncd", 2, x2000,
       {piece("ab", {}), piece(x2000)}, {piece("\ncd", {0})}, GapPath::RightCutThree,
       GapPath::LeftCutThree},
      {"\"a\\r\\nb\" at 2: the prefix keeps the break, the line feed alone has none", crlf, 2,
       x2000, {piece("a\r", {1}), piece(x2000)}, {piece("\nb", {})}, GapPath::RightCutThree,
       GapPath::LeftCutThree},
      {"the prefix joins 32 breaks after k = 0: 33 entries", "\nab\n", 2, repeat('\n', 32),
       {piece("\na" + repeat('\n', 32))}, {piece("b\n", {1})}, GapPath::RightCutPrefix,
       GapPath::LeftCutPrefix},
      {"no break in the piece: the prefix takes a text of 33 breaks", "abcdef", 3,
       repeat('\n', 33), {piece("abc" + repeat('\n', 33))}, {piece("def")},
       GapPath::RightCutPrefix, GapPath::LeftCutPrefix},
      {"no break in the piece: a text of 34 breaks makes three pieces", "abcdef", 3,
       repeat('\n', 34), {piece("abc"), piece(repeat('\n', 34))}, {piece("def")},
       GapPath::RightCutThree, GapPath::LeftCutThree},
      {"the prefix takes a text up to exactly 1,024 characters", A1000 + b20, 1000,
       repeat('c', 24), {piece(A1000 + repeat('c', 24))}, {piece(b20)}, GapPath::RightCutPrefix,
       GapPath::LeftCutPrefix},
      {"too long with the prefix: the text joins the suffix", A1000 + b20, 1000, c30,
       {piece(A1000)}, {piece(c30 + b20)}, GapPath::RightCutSuffix, GapPath::LeftCutSuffix},
      {"the suffix takes a text up to exactly 1,024 characters", A1000 + repeat('b', 100), 1000,
       repeat('c', 924), {piece(A1000)}, {piece(repeat('c', 924) + repeat('b', 100))},
       GapPath::RightCutSuffix, GapPath::LeftCutSuffix},
      {"no break in the piece: the suffix takes a text of 31 breaks", A1000 + "bcd", 1000,
       repeat('\n', 31), {piece(A1000)}, {piece(repeat('\n', 31) + "bcd")},
       GapPath::RightCutSuffix, GapPath::LeftCutSuffix},
      {"no break in the piece: the suffix does not take 32", A1000 + "bcd", 1000,
       repeat('\n', 32), {piece(A1000), piece(repeat('\n', 32))}, {piece("bcd")},
       GapPath::RightCutThree, GapPath::LeftCutThree},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    const PieceValue s = piece(cut.piece);
    // Moving right: a piece before the gap and S after it.
    Layout rightExpected{{piece("<")}, {}};
    rightExpected.before.insert(rightExpected.before.end(), cut.ending.begin(), cut.ending.end());
    rightExpected.after = cut.starting;
    if (cut.right == GapPath::RightCutOne) rightExpected = {{piece("<")}, cut.starting};
    runCase({"moving right", {{piece("<")}, {s}}, 1 + cut.f, cut.text, rightExpected,
             {{cut.right, 1}}});
    // Moving left: S before the gap, a piece after it.
    Layout leftExpected{cut.ending, cut.starting};
    leftExpected.after.push_back(piece(">"));
    if (cut.left == GapPath::LeftCutOne) leftExpected = {cut.starting, {piece(">")}};
    runCase({"moving left", {{s}, {piece(">")}}, cut.f, cut.text, leftExpected, {{cut.left, 1}}});
  }
}

TEST(GapInsert, MovingTheGapAcrossPieces) {
  const std::string a1010 = repeat('a', 1010), c1024 = repeat('c', 1024);
  const InsertCase cases[] = {
      // H + A fits; then B does not fit after it and is pushed; C is then joined to B.
      {"passing pieces join the piece before the gap only where the join test passes",
       {{piece(repeat('h', 10))}, {piece(a1010), piece("bbbbbbbbbb"), piece("cccccccccc"),
                                   piece("ddddd\nddddd")}},
       10 + 1010 + 10 + 10 + 5, "x",
       {{piece(repeat('h', 10) + a1010), piece("bbbbbbbbbbcccccccccc")}, {piece("dddddx\nddddd")}},
       {{GapPath::RightPassJoin, 2}, {GapPath::RightPassPush, 1}, {GapPath::RightCutOne, 1}}},
      {"passing pieces: the break side of the join test", {{piece(repeat('\n', 30))},
                                                           {piece("\n\n\n"), piece("ab")}},
       34, "x", {{piece(repeat('\n', 30)), piece("\n\n\n")}, {piece("axb")}},
       {{GapPath::RightPassPush, 1}, {GapPath::RightCutOne, 1}}},
      // The far edge of the piece next to the gap: no piece passes, and the test that a
      // position lies strictly inside that piece must send these to the walk.
      {"at the end of the piece after the gap: the text joins it", {{piece("<")}, {piece("abc")}},
       4, "x", {{piece("<")}, {piece("abcx")}}, {{GapPath::RightEndJoin, 1}}},
      {"at the start of the piece before the gap: the text joins it", {{piece("abc")}, {}}, 0,
       "x", {{piece("xabc")}, {}}, {{GapPath::LeftStartJoin, 1}}},
      {"the total length, gap at 0: the text joins the end of the last piece",
       {{}, {piece("aaaaaaaaaa"), piece("bbbbbbbbbb"), piece("cccccccccc")}}, 30, "x",
       {{piece("aaaaaaaaaabbbbbbbbbb")}, {piece("ccccccccccx")}},
       {{GapPath::RightPassPush, 1}, {GapPath::RightPassJoin, 1}, {GapPath::RightEndJoin, 1}}},
      {"the total length: a full last piece gets the text behind it",
       {{}, {piece("aaaaaaaaaa"), piece(c1024)}}, 1034, "x",
       {{piece("aaaaaaaaaa")}, {piece(c1024), piece("x")}},
       {{GapPath::RightPassPush, 1}, {GapPath::RightEndNew, 1}}},
      {"position 0, gap at the end: the text joins the front of the first piece",
       {{piece("aaaaaaaaaa"), piece("bbbbbbbbbb"), piece("cccccccccc")}, {}}, 0, "x",
       {{piece("xaaaaaaaaaa")}, {piece("bbbbbbbbbbcccccccccc")}},
       {{GapPath::LeftPassPush, 1}, {GapPath::LeftPassJoin, 1}, {GapPath::LeftStartJoin, 1}}},
      {"position 0: a full first piece gets the text in front of it",
       {{piece(c1024), piece("aaaaaaaaaa")}, {}}, 0, "x",
       {{piece("x"), piece(c1024)}, {piece("aaaaaaaaaa")}},
       {{GapPath::LeftPassPush, 1}, {GapPath::LeftStartNew, 1}}},
      {"beyond the end: the text is appended as the only piece after the gap",
       {{piece("aaaaaaaaaa")}, {piece("bbbbbbbbbb")}}, 100, "x",
       {{piece("aaaaaaaaaabbbbbbbbbb")}, {piece("x")}},
       {{GapPath::RightPassJoin, 1}, {GapPath::RightBeyondEnd, 1}}},
      {"beyond the end of the empty buffer", {}, 5, "x", {{}, {piece("x")}},
       {{GapPath::RightBeyondEnd, 1}}},
      {"below 0: the text is put at the start, every piece after the gap",
       {{piece("aaaaaaaaaa")}, {piece(c1024)}}, -5, "x\n",
       {{piece("x\n")}, {piece("aaaaaaaaaa"), piece(c1024)}},
       {{GapPath::LeftPassPush, 1}, {GapPath::LeftBeforeStart, 1}}},
  };
  for (const InsertCase& c : cases) runCase(c);
}

TEST(GapSplitIndex, LastEntryBeforeTheCut) {
  const LineBreaks breaks = LineBreaks::copyOf(Entries{2, 7, 9});
  struct Case {
    std::int32_t f, k;
  };
  for (const Case c : {Case{1, -1}, Case{2, -1}, Case{3, 0}, Case{4, 0}, Case{8, 1}, Case{9, 1},
                       Case{10, 2}, Case{50, 2}})
    EXPECT_EQ(splitIndex(breaks, c.f), c.k) << "f = " << c.f;
  EXPECT_EQ(splitIndex(LineBreaks(), 5), -1);
}

TEST(GapSpliceText, TextPutInsideAPiece) {
  const Text piece = Text::copyOf("abcd"), text = Text::copyOf("XY");
  EXPECT_EQ(spliceText(piece, 2, text).view(), "abXYcd");
  EXPECT_EQ(spliceText(piece, 0, text).view(), "XYabcd");
  EXPECT_EQ(spliceText(piece, 4, text).view(), "abcdXY");
  for (std::int32_t outside : {-1, 5}) {
    try {
      (void)spliceText(piece, outside, text);
      ADD_FAILURE() << "no failure at " << outside;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Subscript);
    }
  }
}

// The copies every way: as the program makes them on this processor, and every way this
// processor can (in vectors, and by `memcpy` and the four-wide loop, as a processor without AVX2
// does). A piece's head, middle and tail may each be empty.
std::vector<SpliceCopies> spliceWays() {
  return everyWay({"chosen for this processor", spliceChars, spliceCharsAndEntries},
                  splice_chars_detail::spliceCopiesThisProcessorRuns());
}

TEST(GapSpliceText, CharactersOfEveryLengthAroundTheCopySteps) {
  for (const SpliceCopies& way : spliceWays()) checkCharactersAroundTheCopySteps(way, {0, 2100});
}

TEST(GapSpliceText, EntriesFromTheCutOnMoveWithTheCharacters) {
  for (const SpliceCopies& way : spliceWays()) checkEntriesFromTheCutOnMove(way);
}

// The hot path shares everything it does not replace: after a one-piece cut after the gap the
// left lists are the argument's own cells, and the right lists' tails too.
TEST(GapInsert, UntouchedCellsTextsAndArraysAreShared) {
  const GapBuffer start = bufferOf({{piece("ab\n"), piece("cd")}, {piece("ef\ngh"), piece("ij")}});
  const Text text = Text::copyOf("x");
  const GapBuffer result = insert(start, 6, text, lineBreaksOf(text));
  EXPECT_EQ(gapText(result), "ab\ncdexf\nghij");
  EXPECT_EQ(result.leftTexts.view().cell(), start.leftTexts.view().cell());
  EXPECT_EQ(result.leftBreaks.view().cell(), start.leftBreaks.view().cell());
  EXPECT_EQ(result.rightTexts.view().rest().cell(), start.rightTexts.view().rest().cell());
  EXPECT_EQ(result.rightBreaks.view().rest().cell(), start.rightBreaks.view().rest().cell());
  // Moving left over "cd" (pushed, not copied): its text and array change sides shared.
  const GapBuffer full = bufferOf({{piece("ab\n"), piece("cd")}, {piece(repeat('z', 1024))}});
  const GapBuffer moved = insert(full, 1, text, lineBreaksOf(text));
  EXPECT_EQ(gapText(moved), "axb\ncd" + repeat('z', 1024));
  EXPECT_EQ(moved.rightTexts.first().rep(), full.leftTexts.first().rep());
  EXPECT_EQ(moved.rightBreaks.first().rep(), full.leftBreaks.first().rep());
  EXPECT_EQ(moved.rightTexts.view().rest().cell(), full.rightTexts.view().cell());
  // A cut whose prefix keeps every entry of S takes S's own array, from either side: "ab\ncd"
  // cut at 3 into three pieces, its one break before the cut.
  const Text x2000 = Text::copyOf(repeat('x', 2000));
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "moving right" : "moving left");
    const GapBuffer cut = right ? bufferOf({{piece("<")}, {piece("ab\ncd")}})
                                : bufferOf({{piece("ab\ncd")}, {piece(">")}});
    const LineBreaks& sBreaks = right ? cut.rightBreaks.first() : cut.leftBreaks.first();
    const std::vector<GapPiece> three =
        gapPieces(insert(cut, right ? 4 : 3, x2000, lineBreaksOf(x2000)));
    const auto prefix = std::find_if(three.begin(), three.end(),
                                     [](const GapPiece& p) { return p.text.view() == "ab\n"; });
    ASSERT_NE(prefix, three.end());
    EXPECT_EQ(prefix->breaks.rep(), sBreaks.rep());
  }
}

// In place, a cell is changed where it is only when the buffer alone holds it, and each list is
// asked on its own: a caller may hold one list of a side without the other. For each step that
// changes cells in place (a one-piece cut replaces S, a passing piece joins the piece it meets, a
// passing piece is pushed in its own cell), another handle to the texts or to the arrays of the
// side it changes keeps its values, and the buffer is as the persistent insertion makes it.
TEST(GapInsert, InPlaceLeavesAListAnotherHandleHoldsAsItWas) {
  struct Step {
    const char* what;
    Layout start;
    std::int32_t position;
    bool leftLists;  // the step changes the lists before the gap (else those after it)
  };
  const Step steps[] = {
      {"a one-piece cut replaces S", {{piece("<")}, {piece("ab\ncd")}}, 2, false},
      {"a passing piece joins the piece it meets",
       {{piece("a\nb")}, {piece("c\nd"), piece("ef")}}, 7, true},
      {"a passing piece is pushed",
       {{piece(repeat('a', 1024))}, {piece("c\nd"), piece("e\nf")}}, 1028, false},
  };
  const Text text = Text::copyOf("x");
  for (const Step& step : steps) {
    const Layout expected = layoutOf(insert(bufferOf(step.start), step.position, text,
                                            lineBreaksOf(text)));
    for (const bool holdTexts : {true, false}) {
      SCOPED_TRACE(std::string(step.what) + (holdTexts ? ", the texts held" : ", the arrays held"));
      GapBuffer buffer = bufferOf(step.start);
      auto& texts = step.leftLists ? buffer.leftTexts : buffer.rightTexts;
      auto& breaks = step.leftLists ? buffer.leftBreaks : buffer.rightBreaks;
      const PersistentList<Text> held = holdTexts ? texts : PersistentList<Text>();
      const PersistentList<LineBreaks> heldArrays = holdTexts ? PersistentList<LineBreaks>() : breaks;
      const auto textsBefore = valuesOf(held);
      const auto arraysBefore = valuesOf(heldArrays);
      insertInPlace(buffer, step.position, text, lineBreaksOf(text));
      EXPECT_EQ(verify(buffer), "");
      EXPECT_EQ(layoutOf(buffer), expected);
      EXPECT_EQ(valuesOf(held), textsBefore);
      EXPECT_EQ(valuesOf(heldArrays), arraysBefore);
    }
  }
}

// A walk in place that fails after it has pushed one piece and joined the next to it is undone
// backwards, the push included: the buffer is as it was. The third piece claims INT32_MAX
// characters (a static text holding one: only its length is read), so its far edge overflows.
TEST(GapInsert, WalkFailingAfterAPushAndAJoinIsUndone) {
  static constinit const TextRep hugeRep{{0}, 2147483647, "x"};
  GapBuffer buffer;
  buffer.rightTexts = PersistentList<Text>::push(
      Text::copyOf("ab"),
      PersistentList<Text>::push(Text::copyOf("cd"), PersistentList<Text>::push(
                                                          Text::borrowStatic(hugeRep), {})));
  buffer.rightBreaks = PersistentList<LineBreaks>::push(
      LineBreaks(), PersistentList<LineBreaks>::push(
                        LineBreaks(), PersistentList<LineBreaks>::push(LineBreaks(), {})));
  const Text text = Text::copyOf("y");
  GapCounters counters;
  try {
    insertInPlace(buffer, 2147483647, text, lineBreaksOf(text), CountingGapProbe{&counters});
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Overflow);
  }
  EXPECT_EQ((pathsOf(counters)),
            (std::map<GapPath, std::int64_t>{{GapPath::RightPassPush, 1},
                                             {GapPath::RightPassJoin, 1}}));
  EXPECT_TRUE(buffer.leftTexts.empty());
  EXPECT_TRUE(buffer.leftBreaks.empty());
  EXPECT_EQ(buffer.cursor, 0);
  EXPECT_EQ(buffer.lineCount, 0);
  ASSERT_FALSE(buffer.rightTexts.empty());
  EXPECT_EQ(buffer.rightTexts.first().view(), "ab");
  EXPECT_EQ(buffer.rightTexts.view().rest().first().view(), "cd");
  EXPECT_EQ(buffer.rightTexts.view().rest().rest().first().rep(), &hugeRep);
}

// In place, a passing piece that joins a piece another buffer also holds makes the joined piece
// in a new cell and leaves that buffer's piece as it was, though the buffer alone holds the
// passing piece.
TEST(GapInsert, InPlaceJoinLeavesAPieceAnotherBufferHoldsAlone) {
  const GapBuffer older = bufferOf({{piece("ab")}, {piece("cd")}});
  const Text text = Text::copyOf("x");
  GapBuffer buffer = insert(older, 1, text, lineBreaksOf(text));  // a new cell for "axb" alone
  insertInPlace(buffer, -1, text, lineBreaksOf(text));  // "axb" passes and joins "cd"
  EXPECT_EQ(verify(buffer), "");
  EXPECT_EQ(layoutOf(buffer), (Layout{{piece("x")}, {piece("axbcd")}}));
  EXPECT_EQ(layoutOf(older), (Layout{{piece("ab")}, {piece("cd")}}));
}

}  // namespace

// Handed over, a one-piece cut edits S in its own text and array where the buffer alone holds
// them and the text's block has room, and makes new ones otherwise: another handle to S's text
// or array, a text of its class's full length, a text with a line break (its array grows) and a
// static text all take new blocks, and whatever another handle holds keeps its value. Either
// way the buffer is the one the persistent insertion makes.
TEST(GapInsert, OnePieceCutEditsThePieceItAloneHolds) {
  // A text's block holds a 16-byte header and its characters, in classes of 64 bytes: 48
  // characters fill one.
  const std::string full = repeat('f', 24) + "\n" + repeat('f', 23);
  enum class Held { Nothing, Text, Array };
  struct Case {
    const char* what;
    std::string s;
    std::string inserted;
    Held held;
    bool inPlace;
  };
  const Case cases[] = {
      {"S alone, with room", "ab\ncd", "x", Held::Nothing, true},
      {"S without a break, alone", "abcd", "x", Held::Nothing, true},
      // Entries are moved four at a time, the last four once more: read before any is written.
      {"S with seven breaks, alone", "a\nb\nc\nd\ne\nf\ng\n", "x", Held::Nothing, true},
      {"S's text held elsewhere", "ab\ncd", "x", Held::Text, false},
      {"S's array held elsewhere", "ab\ncd", "x", Held::Array, false},
      {"S's block full", full, "x", Held::Nothing, false},
      {"a text with a break", "ab\ncd", "\n", Held::Nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Layout start{{piece("<")}, {piece(c.s)}};
    const Text text = Text::copyOf(c.inserted);
    const Layout expected = layoutOf(insert(bufferOf(start), 3, text, lineBreaksOf(text)));
    GapBuffer buffer = bufferOf(start);
    const Text heldText = c.held == Held::Text ? buffer.rightTexts.first() : Text();
    const LineBreaks heldArray = c.held == Held::Array ? buffer.rightBreaks.first() : LineBreaks();
    const TextRep* const rep = buffer.rightTexts.first().rep();
    GapCounters counters;
    insertInPlace(buffer, 3, text, lineBreaksOf(text), CountingGapProbe{&counters});
    EXPECT_EQ(counters.pathCount(GapPath::RightCutOne), 1);
    EXPECT_EQ(verify(buffer), "");
    EXPECT_EQ(layoutOf(buffer), expected);
    EXPECT_EQ(buffer.rightTexts.first().rep() == rep, c.inPlace);
    if (c.held == Held::Text) {
      EXPECT_EQ(heldText.view(), c.s);
    }
    if (c.held == Held::Array) {
      EXPECT_EQ(heldArray.entries()[0], 2);
    }
  }
  // A trace text is never the buffer's alone, whatever its count.
  static constexpr char chars[16] = "abcd";
  static constexpr TextRep staticRep{{0}, 4, chars};
  GapBuffer buffer = bufferOf({{piece("<")}, {}});
  buffer.rightTexts.pushFront(Text::borrowStatic(staticRep));
  buffer.rightBreaks.pushFront(LineBreaks());
  const Text x = Text::copyOf("x");
  insertInPlace(buffer, 3, x, lineBreaksOf(x));
  EXPECT_EQ(gapText(buffer), "<abxcd");
  EXPECT_EQ(std::string_view(chars, 4), "abcd");
}
