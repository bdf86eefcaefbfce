/*
 * Switches heap counting on for a window's lifetime, and takes from each reading the bytes found
 * by walking this thread's free lists.
 */
#include "bench/held_bytes.h"

#include <malloc.h>

#include <iterator>

#include "bench/allocation_count.h"
#include "common/block_memory.h"

HeldBytesWindow::HeldBytesWindow() noexcept { countHeapBytes(true); }

HeldBytesWindow::~HeldBytesWindow() { countHeapBytes(false); }

std::int64_t HeldBytesWindow::reading() const noexcept {
  return heapBytesCounted() - freeListedBytes();
}

std::int64_t freeListedBytes() noexcept {
  std::int64_t bytes = 0;
#if !defined(EDIT_REPLAY_PLAIN_HEAP)
  using namespace block_memory_detail;
  // The blocks are chained through themselves, and an empty list's null head adds nothing.
  for (const FreeBlock* head : freeLists)
    for (const FreeBlock* block = head; block; block = block->next)
      bytes += static_cast<std::int64_t>(malloc_usable_size(const_cast<FreeBlock*>(block)));
#endif
  return bytes;
}
