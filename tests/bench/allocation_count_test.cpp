// The benchmark binary's counting operator new: every form counts one allocation, and a size too
// large for any heap is refused as the library's own operator new refuses it, never rounded up
// to a small block.
#include "bench/allocation_count.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Where each block goes before it is freed: seen from outside, so that the compiler may not
// leave out an allocation that a new-expression makes.
void* volatile seen;

TEST(AllocationCount, EveryFormCountsOne) {
  const std::uint64_t before = allocationsSoFar();
  int* one = new int(1);
  seen = one;
  delete one;
  char* three = new char[3];
  seen = three;
  delete[] three;
  seen = ::operator new(8, std::align_val_t{64});
  ::operator delete(seen, std::align_val_t{64});
  seen = ::operator new(8, std::nothrow);
  ::operator delete(seen);
  EXPECT_EQ(allocationsSoFar() - before, 4u);
}

TEST(AllocationCount, AlignedSizeBeyondAnyHeapIsRefused) {
  for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 62, SIZE_MAX - 63 + 1}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(::operator delete(::operator new(bytes, std::align_val_t{64}),
                                   std::align_val_t{64}),
                 std::bad_alloc);
    EXPECT_EQ(::operator new(bytes, std::align_val_t{64}, std::nothrow), nullptr);
  }
}

}  // namespace
