// The blocks a thread keeps on its free lists go back to the heap when the thread ends: a
// structure built on one thread and dropped on a worker that then ends leaves the heap as it
// was before the structure was built. So a replay made and dropped on a worker leaves it so too,
// unless a block was never given back.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <thread>

#include "common/line_breaks_of.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "tests/reliability/structure_adapters.h"
#include "trace/replay_loop.h"

namespace {

// The bytes the heap has handed out and not had back, in all its arenas.
std::size_t heapBytesInUse() { return mallinfo2().uordblks; }

TEST(KeptBlocks, BlocksFreedOnAThreadThatEndsGoBackToTheHeap) {
#if defined(EDIT_REPLAY_PLAIN_HEAP)
  GTEST_SKIP() << "every block goes straight back to the heap in this build";
#endif
  // Seventeen line feeds: no two such pieces join, so every insertion adds two list cells.
  const Text text = Text::copyOf(std::string(17, '\n'));
  const LineBreaks breaks = lineBreaksOf(text);
  const std::size_t before = heapBytesInUse();
  GapBuffer buffer = emptyGapBuffer();
  for (int i = 0; i < 200'000; ++i)
    buffer = insert(std::move(buffer), buffer.cursor, text, breaks);
  const std::size_t built = heapBytesInUse() - before;
  // A sanitizer's heap reports no figures.
  if (built < 4'000'000) GTEST_SKIP() << "the heap reports " << built << " bytes in use";

  std::thread([&] { buffer = GapBuffer(); }).join();
  // The worker kept every cell on its free lists; once it has ended, they are the heap's again.
  EXPECT_LT(heapBytesInUse() - before, built / 100)
      << "of " << built << " bytes built and freed on the worker";
}

// Every block a replay of the trace allocates is given back once the structure is dropped: the
// worker that made both ends with nothing in use, whichever structure it replayed and whether
// its blocks went to its free lists or straight to the heap.
template <class Adapter>
void expectReplayLeavesNothing() {
  SCOPED_TRACE(Adapter::Name);
  // The first thread of a process leaves a little of the heap's own in use; only what the
  // replay leaves is measured.
  std::thread([] {}).join();
  const std::size_t before = heapBytesInUse();
  std::size_t built = 0;
  std::thread([&] {
    typename Adapter::Structure structure = Adapter::empty();
    replayEditTrace(structure, Adapter::insert);
    built = heapBytesInUse() - before;
    structure = Adapter::empty();
  }).join();
  // A sanitizer's heap reports no figures.
  if (built < 100'000) GTEST_SKIP() << "the heap reports " << built << " bytes in use";
  EXPECT_EQ(heapBytesInUse(), before) << "after " << built << " bytes in use";
}

TEST(KeptBlocks, AReplayMadeAndDroppedOnAThreadThatEndsGivesEveryBlockBack) {
  expectReplayLeavesNothing<GapAdapter>();
  expectReplayLeavesNothing<RopeAdapter>();
}

}  // namespace
