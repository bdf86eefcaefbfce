// The branch-free count of the entries before a cut, against the two stopping binary searches
// it stands in for, over every strictly ascending array shape up to a length past the largest
// piece and leaf arrays' common sizes, and every value around its entries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "common/break_cut.h"

namespace {

// The binary search for `sought` that stops at an equal entry. The line-break cuts read its
// answer at either end: the gap buffer's index of a cut at f searches for f - 1 and takes the
// final `high` (the last entry at most f - 1, or -1), the rope's count of a cut at f searches for
// f and takes the final `low` (the entries below f); both take the equal entry's index when there
// is one.
struct StoppingSearch {
  std::int32_t high;
  std::int32_t low;
};

StoppingSearch stoppingSearch(const std::vector<std::int32_t>& a, std::int32_t sought) {
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(a.size()) - 1;
  while (low <= high) {
    const std::int32_t mid = low + (high - low) / 2;
    if (a[mid] == sought) return {mid, mid};
    if (a[mid] > sought)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return {high, low};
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
      const StoppingSearch search = stoppingSearch(a, value);
      ASSERT_EQ(breaksBeforeCut(a.data(), n, value + 1) - 1, search.high)
          << "length " << length << ", value " << value;
      ASSERT_EQ(breaksBeforeCut(a.data(), n, value), search.low)
          << "length " << length << ", value " << value;
    }
  }
}

TEST(AscendingSearch, HandlesTheExtremesOfTheRange) {
  const std::vector<std::int32_t> a = {INT32_MIN, -1, 0, INT32_MAX};
  const auto n = static_cast<std::int32_t>(a.size());
  EXPECT_EQ(breaksBeforeCut(a.data(), n, INT32_MIN), 0);
  EXPECT_EQ(breaksBeforeCut(a.data(), n, INT32_MIN + 1), 1);
  EXPECT_EQ(breaksBeforeCut(a.data(), n, INT32_MAX), 3);
  EXPECT_EQ(breaksBeforeCut(nullptr, 0, 7), 0);
}

}  // namespace
