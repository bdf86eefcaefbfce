// The copies of a leaf with a text put inside it, every way: as the program makes them on this
// processor, and every way this processor can (in vectors, and by `memcpy` and the four-wide
// loop, as a processor without AVX2 does).
#include "rope/join_inside_chars.h"

#include <gtest/gtest.h>

#include "rope/rope_node.h"
#include "tests/support/splice_copy_checks.h"

namespace {

std::vector<SpliceCopies> joinWays() {
  return everyWay({"chosen for this processor", joinInsideChars, joinInsideCharsAndEntries},
                  join_inside_chars_detail::joinInsideCopiesThisProcessorRuns());
}

// A cut inside the leaf leaves both parts non-empty, the text is never empty, and the leaf made
// holds at most `LeafCharLimit` characters (which the lengths reach exactly).
TEST(JoinInsideChars, CharactersOfEveryLengthAroundTheCopySteps) {
  for (const SpliceCopies& way : joinWays()) checkCharactersAroundTheCopySteps(way, {1, LeafCharLimit});
}

TEST(JoinInsideChars, EntriesFromTheCutOnMoveWithTheCharacters) {
  for (const SpliceCopies& way : joinWays()) checkEntriesFromTheCutOnMove(way);
}

}  // namespace
