// The release of a thread's kept blocks when the thread ends.
#include "common/block_memory.h"

#if !defined(EDIT_REPLAY_PLAIN_HEAP)

#include <pthread.h>

namespace block_memory_detail {
namespace {

// Run when a thread that kept blocks ends: every kept block goes back to the heap. A block kept
// after this (by a later destructor of the thread) arranges the release again, and the thread
// library runs it once more.
void releaseKeptBlocks(void*) noexcept {
  releasedAtThreadEnd = false;
  for (std::size_t c = 0; c < PooledBlockBytes / SizeClassBytes; ++c) {
    FreeBlock* block = freeLists[c];
    freeLists[c] = nullptr;
    while (block != nullptr) {
      FreeBlock* const next = block->next;
      freeHeapBlock(block, (c + 1) * SizeClassBytes);
      block = next;
    }
  }
}

struct ReleaseKey {
  pthread_key_t key;
  bool made;
};

}  // namespace

void keepUntilThreadEnds() noexcept {
  static const ReleaseKey release = [] {
    ReleaseKey k{};
    k.made = pthread_key_create(&k.key, releaseKeptBlocks) == 0;
    return k;
  }();
  // The key's value only has to be non-null for the release to run.
  static char marker;
  releasedAtThreadEnd = !release.made || pthread_setspecific(release.key, &marker) == 0;
}

}  // namespace block_memory_detail

#endif  // !EDIT_REPLAY_PLAIN_HEAP
