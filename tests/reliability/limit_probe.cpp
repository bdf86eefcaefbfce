// limit_probe CASE: runs one operation at a 32-bit limit inside the programs' frame, so that its
// failure takes the same path to the report line and the exit status as in the programs.
//
// The huge texts are static texts that claim INT32_MAX characters, or nearly, while holding one:
// every limit is checked before a character of theirs is read, so nothing reads past it.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_break_array.h"
#include "common/line_breaks_of.h"
#include "common/program_frame.h"
#include "common/text.h"
#include "common/text_join.h"
#include "gap/assemble_breaks.h"
#include "gap/break_recipe.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "rope/line_rope.h"

namespace {

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constinit TextRep HugeRep{{0}, Max, "x"};

constinit TextRep AlmostHugeRep{{0}, Max - 1, "x"};
constinit TextRep HugeButAThousandRep{{0}, Max - 1000, "x"};

Text huge() { return Text::borrowStatic(HugeRep); }

Text small(std::string_view s) { return Text::copyOf(s); }

void run(std::string_view name) {
  const Text one = small("y");
  const LineBreaks none;
  if (name == "gap-sum-at-the-gap") {
    // cursor + n: a buffer of INT32_MAX characters before the gap gets one more.
    GapBuffer buffer{Max,
                     0,
                     PersistentList<Text>::push(huge(), {}),
                     PersistentList<LineBreaks>::push(none, {}),
                     {},
                     {}};
    (void)insert(buffer, Max, one, none);
  } else if (name == "gap-sum-at-the-gap-after-a-join") {
    // cursor + n where the join test passes: "a" before the gap, after INT32_MAX - 1 characters,
    // takes the text.
    GapBuffer buffer{Max,
                     0,
                     PersistentList<Text>::push(
                         small("a"), PersistentList<Text>::push(
                                         Text::borrowStatic(AlmostHugeRep), {})),
                     PersistentList<LineBreaks>::push(
                         none, PersistentList<LineBreaks>::push(none, {})),
                     {},
                     {}};
    (void)insert(buffer, Max, one, none);
  } else if (name == "gap-sum-three-pieces") {
    // position + n for a cut into three pieces, far into a text of INT32_MAX - 1000 characters
    // before the gap: 600 characters into the middle of 1,000 after it.
    const Text text = small(std::string(600, 'b'));
    GapBuffer buffer{Max - 1000,
                     0,
                     PersistentList<Text>::push(Text::borrowStatic(HugeButAThousandRep), {}),
                     PersistentList<LineBreaks>::push(none, {}),
                     PersistentList<Text>::push(small(std::string(1000, 'a')), {}),
                     PersistentList<LineBreaks>::push(none, {})};
    (void)insert(buffer, Max - 500, text, none);
  } else if (name == "gap-sum-moving-right") {
    // The gap walks right over a piece that ends past INT32_MAX.
    GapBuffer buffer = insert(emptyGapBuffer(), 0, small("ab"), none);
    buffer.rightTexts = PersistentList<Text>::push(huge(), {});
    buffer.rightBreaks = PersistentList<LineBreaks>::push(none, {});
    (void)insert(buffer, Max, one, none);
  } else if (name == "rope-fit-sum") {
    // The fit test of a leaf of INT32_MAX characters and one more.
    const LineRope rope(makeLeaf(huge(), none));
    (void)insert(rope, one, none, Max);
  } else if (name == "shift-up-entry") {
    // An entry at INT32_MAX shifted up by one, through the assembly the gap buffer uses.
    const LineBreaks source = LineBreaks::copyOf(std::vector<std::int32_t>{Max});
    (void)assembleBreaks(1, BreakRecipe::shiftUp(source, 1));
  } else if (name == "join-two-texts") {
    (void)joinTexts(huge(), one);  // 2,147,483,648 characters
  } else if (name == "join-text-list") {
    (void)joinTextList({TextRun::whole(one), TextRun::whole(huge())});
  } else if (name == "text-length") {
    // A text of 2^31 characters is refused before its characters are read.
    (void)lineBreaksOf(std::string_view(HugeRep.chars, std::size_t{1} << 31));
  } else if (name == "negative-count") {
    (void)assembleBreaks(-1, BreakRecipe::shiftUp(none, 0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view name = argc > 1 ? argv[1] : "";
  const bool gap = name.substr(0, 3) == "gap";
  runProgram(gap ? StandardOutput::Prepared : StandardOutput::Untouched, [name] { run(name); });
}
