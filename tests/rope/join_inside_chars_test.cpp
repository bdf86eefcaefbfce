// The copies of a leaf with a text put inside it, both ways: as this processor makes them, and by
// `memcpy` and the four-wide loop, as a processor without AVX2 does.
#include "rope/join_inside_chars.h"

#include <gtest/gtest.h>

#include "rope/rope_node.h"
#include "tests/support/splice_copy_checks.h"

namespace {

const SpliceWay joinWays[] = {
    {"chosen for this processor", joinInsideChars, joinInsideCharsAndEntries},
    {"memcpy", join_inside_chars_detail::joinInsideByMemcpy,
     join_inside_chars_detail::joinInsideWithEntriesByMemcpy}};

// A cut inside the leaf leaves both parts non-empty, the text is never empty, and the leaf made
// holds at most `LeafCharLimit` characters (which the lengths reach exactly).
TEST(JoinInsideChars, CharactersOfEveryLengthAroundTheCopySteps) {
  for (const SpliceWay& way : joinWays) checkCharactersAroundTheCopySteps(way, {1, LeafCharLimit});
}

TEST(JoinInsideChars, EntriesFromTheCutOnMoveWithTheCharacters) {
  for (const SpliceWay& way : joinWays) checkEntriesFromTheCutOnMove(way);
}

}  // namespace
