// Replaces every form of the global operator new and delete for the benchmark binary only: each
// new counts one allocation and takes its memory from malloc, as the library's own does.
#include "bench/allocation_count.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Raised before malloc is tried, so a request that ends in bad_alloc counts too, and one that
// loops through the new handler counts once.
std::uint64_t allocations = 0;
bool countingBytes = false;
// Signed, since a block made before counting began may be freed during it: freeing 64 usable bytes
// first takes the sum from 0 to -64.
std::int64_t bytesCounted = 0;

void* counted(void* block) noexcept {
  if (countingBytes) [[unlikely]]
    bytesCounted += static_cast<std::int64_t>(malloc_usable_size(block));
  return block;
}

void release(void* block) noexcept {
  // Deleting null is legal and changes no sum. The size must be read before the free, after which
  // the block may not be examined.
  if (countingBytes && block) [[unlikely]]
    bytesCounted -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);
}

void* allocate(std::size_t bytes) {
  ++allocations;
  // malloc(0) may return null, which the loop would take for exhausted memory, while operator new
  // owes a non-null pointer even for zero bytes.
  if (bytes == 0) bytes = 1;
  // A handler may release memory, so malloc is tried again after each call. The loop ends with a
  // block, with no handler installed, or with a handler that throws or does not return.
  for (;;) {
    if (void* p = std::malloc(bytes)) return counted(p);
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* allocateAligned(std::size_t bytes, std::align_val_t alignment) {
  ++allocations;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a multiple; a size that no multiple holds is more than any heap has,
  // and rounding it up would wrap around to a small block.
  if (bytes > SIZE_MAX - (align - 1)) throw std::bad_alloc();
  // With an alignment of 16, 20 bytes become 35 / 16 * 16 = 32, while 0 stays 0 and is raised to
  // one whole alignment next.
  bytes = (bytes + align - 1) / align * align;
  if (bytes == 0) bytes = align;
  for (;;) {
    if (void* p = std::aligned_alloc(align, bytes)) return counted(p);
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

template <class Allocate>
void* orNull(Allocate&& allocate) noexcept {
  // Only bad_alloc becomes null; any other exception, say from a new handler, would meet the
  // noexcept and terminate.
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

std::uint64_t allocationsSoFar() noexcept { return allocations; }

// Switching does not reset the sum, so a later span of counting goes on from the earlier one.
void countHeapBytes(bool on) noexcept { countingBytes = on; }

std::int64_t heapBytesCounted() noexcept { return bytesCounted; }

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return orNull([&] { return allocate(bytes); });
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return orNull([&] { return allocate(bytes); });
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return allocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return allocateAligned(bytes, alignment);
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return orNull([&] { return allocateAligned(bytes, alignment); });
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return orNull([&] { return allocateAligned(bytes, alignment); });
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size and alignment go unused here and below: free needs the pointer alone, for
// aligned_alloc's blocks as well.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
