// Raw storage for the shared blocks of the structures (texts, arrays, list cells, nodes).
//
// Every block is allocated here and given back here with its size, so the allocation scheme
// can change in one place.
//
// The replays make and drop a few blocks of a handful of sizes per insertion (the nodes or
// cells of one path, a leaf's or piece's text and array), so blocks up to `PooledBlockBytes`
// are kept, once given back, on a free list per 64-byte size class and handed out again from
// there: a pop or a push instead of a trip through the general heap. Larger blocks go to the
// heap directly. The lists are per thread, so the scheme needs no lock; a block given back on
// another thread joins that thread's list. A thread's kept blocks go back to the heap when the
// thread ends (those of the thread that ends the process go with the process).
//
// Built with EDIT_REPLAY_PLAIN_HEAP defined (the sanitizer and fuzzing builds), every block goes
// straight to the heap and back instead: kept blocks would hide a block used after it was given
// back from AddressSanitizer and valgrind.
#pragma once

#include <cstddef>
#include <new>

inline constexpr std::size_t PooledBlockBytes = 2048;

// Blocks up to `PooledBlockBytes` are held in classes of this many bytes: a block asked for is
// the whole of its class (in every build, so that what fits a block is the same in all of
// them). Wide classes: a text that grows by a character per insertion stays in its class for up
// to 64 insertions, and within a class the block handed out is the one the last insertion gave
// back, still in cache. Fewer given-back blocks are also left in classes no longer asked for, so
// a replay touches fewer pages than with narrow classes.
inline constexpr std::size_t SizeClassBytes = 64;

// The bytes of the block that an allocation of `bytes` holds: its class's for a pooled size, the
// bytes asked for otherwise. A block may be given back with any size that holds the same bytes,
// which is what lets an owner grow a text or array it alone holds inside its block.
[[nodiscard]] constexpr std::size_t heldBlockBytes(std::size_t bytes) noexcept {
  if (bytes - 1 < PooledBlockBytes) return ((bytes - 1) / SizeClassBytes + 1) * SizeClassBytes;
  return bytes;
}

namespace block_memory_detail {

// The trips to the general heap, kept out of line: the pooled paths stay small where they are
// inlined, and code that gives back a block it cannot see came from the heap (a text handle that
// may refer to a static text) never has an inlined delete of a static object in it. A block
// from the heap is never null (`operator new` raises instead), which callers may rely on.
[[gnu::noinline, gnu::returns_nonnull]] inline void* heapBlock(std::size_t bytes) {
  return ::operator new(bytes);
}
[[gnu::noinline]] inline void freeHeapBlock(void* block, std::size_t bytes) noexcept {
  ::operator delete(block, bytes);
}

}  // namespace block_memory_detail

#if defined(EDIT_REPLAY_PLAIN_HEAP)

// The block is given back with `freeBlock` and a size that holds the same bytes.
[[nodiscard]] inline void* allocateBlock(std::size_t bytes) {
  return block_memory_detail::heapBlock(heldBlockBytes(bytes));
}

// `allocateBlock` for a size the caller has shown to be 1 to `PooledBlockBytes`.
[[nodiscard]] inline void* allocatePooledBlock(std::size_t bytes) {
  return block_memory_detail::heapBlock(heldBlockBytes(bytes));
}

inline void freeBlock(void* block, std::size_t bytes) noexcept {
  block_memory_detail::freeHeapBlock(block, heldBlockBytes(bytes));
}

#else

namespace block_memory_detail {

struct FreeBlock {
  FreeBlock* next;
};

inline thread_local FreeBlock* freeLists[PooledBlockBytes / SizeClassBytes];

// Whether the thread's kept blocks are to go back to the heap when it ends; arranged at the
// first block it keeps, by `keepUntilThreadEnds` (block_memory.cpp).
inline thread_local bool releasedAtThreadEnd;

// Arranges for this thread's kept blocks to be freed when it ends, through a thread-specific
// key (which allocates nothing and raises nothing; where no key is to be had, the blocks stay
// kept until the process ends).
[[gnu::noinline]] void keepUntilThreadEnds() noexcept;

// Class c holds blocks of (c + 1) * SizeClassBytes bytes.
inline std::size_t sizeClass(std::size_t bytes) noexcept { return (bytes - 1) / SizeClassBytes; }

// Blocks of 1 to PooledBlockBytes bytes are pooled; one compare, since 0 - 1 wraps around.
inline bool pooled(std::size_t bytes) noexcept { return bytes - 1 < PooledBlockBytes; }

}  // namespace block_memory_detail

// `allocateBlock` for a size the caller has shown to be 1 to `PooledBlockBytes`: no test of the
// size.
[[nodiscard]] inline void* allocatePooledBlock(std::size_t bytes) {
  using namespace block_memory_detail;
  const std::size_t c = sizeClass(bytes);
  if (FreeBlock* block = freeLists[c]) [[likely]] {
    freeLists[c] = block->next;
    return block;
  }
  return heapBlock((c + 1) * SizeClassBytes);
}

// The block is given back with `freeBlock` and a size that holds the same bytes.
[[nodiscard]] inline void* allocateBlock(std::size_t bytes) {
  using namespace block_memory_detail;
  if (!pooled(bytes)) [[unlikely]]
    return heapBlock(bytes);
  return allocatePooledBlock(bytes);
}

inline void freeBlock(void* block, std::size_t bytes) noexcept {
  using namespace block_memory_detail;
  if (!pooled(bytes)) [[unlikely]] {
    freeHeapBlock(block, bytes);
    return;
  }
  const std::size_t c = sizeClass(bytes);
  auto* kept = static_cast<FreeBlock*>(block);
  FreeBlock* const head = freeLists[c];
  kept->next = head;
  freeLists[c] = kept;
  // Only a push onto an empty list can be the thread's first kept block: the common push tests
  // no flag.
  if (head == nullptr && !releasedAtThreadEnd) [[unlikely]]
    keepUntilThreadEnds();
}

#endif  // EDIT_REPLAY_PLAIN_HEAP
