// The bytes that the structures, the peers and their versions hold: the heap's bytes in use as
// the benchmark's operator new counts them, less the blocks that the block free lists keep.
// A block of up to 2 KiB that a structure gives back is not freed but kept on this thread's free
// list for the next one of its size: it is still in use as far as the heap can tell, yet no
// version holds it.
#pragma once

#include <cstdint>

// Counts the heap's bytes from now until the window ends; readings differ by what the blocks in
// use by anyone but the free lists gained in between. One window at a time.
class HeldBytesWindow {
 public:
  HeldBytesWindow() noexcept;
  ~HeldBytesWindow();
  HeldBytesWindow(const HeldBytesWindow&) = delete;
  HeldBytesWindow& operator=(const HeldBytesWindow&) = delete;

  // The bytes held now, relative to an origin fixed for the window.
  [[nodiscard]] std::int64_t reading() const noexcept;
};

// The usable bytes of the blocks on this thread's block free lists (0 in a build whose blocks
// come from the plain heap).
[[nodiscard]] std::int64_t freeListedBytes() noexcept;
