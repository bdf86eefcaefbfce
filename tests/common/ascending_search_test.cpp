// The branch-free searches against the two stopping binary searches they stand in for, over
// every strictly ascending array shape up to a length past the largest piece and leaf arrays'
// common sizes, and every value around its entries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "common/ascending_search.h"

namespace {

// The search for `sought` that stops at an equal entry and otherwise ends with `high`: the
// index of the last entry at most `sought`, or -1.
std::int32_t stoppingSearchHigh(const std::vector<std::int32_t>& a, std::int32_t sought) {
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(a.size()) - 1;
  while (low <= high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (a[mid] == sought) return mid;
    if (a[mid] > sought)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return high;
}

// The same search ending with `low`: the number of entries below `offset`.
std::int32_t stoppingSearchLow(const std::vector<std::int32_t>& a, std::int32_t offset) {
  std::int32_t lo = 0;
  std::int32_t hi = static_cast<std::int32_t>(a.size()) - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (a[mid] == offset) return mid;
    if (a[mid] < offset)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return lo;
}

TEST(AscendingSearch, AgreesWithTheStoppingSearchesForEveryLengthAndValue) {
  for (std::int32_t length = 0; length <= 140; ++length) {
    // Uneven gaps, so that a value can fall between entries, on one, or beyond either end.
    std::vector<std::int32_t> a;
    std::int32_t next = 2;
    for (std::int32_t i = 0; i < length; ++i) {
      a.push_back(next);
      next += 1 + (i * 7) % 3;
    }
    for (std::int32_t value = 0; value <= next + 1; ++value) {
      const auto n = static_cast<std::int32_t>(a.size());
      ASSERT_EQ(entriesAtMost(a.data(), n, value), stoppingSearchHigh(a, value) + 1)
          << "length " << length << ", value " << value;
      ASSERT_EQ(entriesBelow(a.data(), n, value), stoppingSearchLow(a, value))
          << "length " << length << ", value " << value;
    }
  }
}

TEST(AscendingSearch, HandlesTheExtremesOfTheRange) {
  const std::vector<std::int32_t> a = {INT32_MIN, -1, 0, INT32_MAX};
  const auto n = static_cast<std::int32_t>(a.size());
  EXPECT_EQ(entriesBelow(a.data(), n, INT32_MIN), 0);
  EXPECT_EQ(entriesAtMost(a.data(), n, INT32_MIN), 1);
  EXPECT_EQ(entriesBelow(a.data(), n, INT32_MAX), 3);
  EXPECT_EQ(entriesAtMost(a.data(), n, INT32_MAX), 4);
  EXPECT_EQ(entriesBelow(nullptr, 0, 7), 0);
  EXPECT_EQ(entriesAtMost(nullptr, 0, 7), 0);
}

}  // namespace
