// The vector runs that assemblies write their entries with: every length around the vector
// width against a plain loop, nothing written outside the run, and the one overflow test that
// stands for a whole ascending run.
#include "gap/break_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/failure.h"

namespace {

constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Untouched = -7;  // fills the room around a run

// The entries 3, 8, 13, ... (ascending, as in every line-break array).
std::vector<std::int32_t> ascending(std::int64_t n) {
  std::vector<std::int32_t> entries;
  for (std::int64_t j = 0; j < n; ++j) entries.push_back(static_cast<std::int32_t>(3 + 5 * j));
  return entries;
}

}  // namespace

TEST(GapBreakRuns, EveryLengthMatchesAPlainLoopAndStaysInsideTheRun) {
  for (std::int64_t n = 0; n <= 13; ++n) {
    for (const std::int32_t shift : {-1, 0, 7}) {  // -1: a copy
      SCOPED_TRACE(testing::Message() << n << " entries, shift " << shift);
      const std::vector<std::int32_t> source = ascending(n);
      std::vector<std::int32_t> room(static_cast<std::size_t>(n) + 8, Untouched);
      std::int32_t* out = room.data() + 4;
      if (shift < 0)
        copyBreakRun(out, source.data(), n);
      else
        addNonNegativeBreakRun(out, source.data(), n, shift);
      for (std::int64_t j = 0; j < n; ++j)
        EXPECT_EQ(out[j], source[static_cast<std::size_t>(j)] + (shift < 0 ? 0 : shift)) << j;
      for (std::int64_t j = -4; j < 0; ++j) EXPECT_EQ(out[j], Untouched) << j;
      for (std::int64_t j = n; j < n + 4; ++j) EXPECT_EQ(out[j], Untouched) << j;
    }
  }
}

TEST(GapBreakRuns, AShiftThatTakesTheLastEntryPast32BitsRaisesOverflow) {
  for (const std::int64_t n : {1, 3, 4, 9}) {
    SCOPED_TRACE(n);
    std::vector<std::int32_t> source = ascending(n);
    source.back() = Largest - 2;
    std::vector<std::int32_t> out(static_cast<std::size_t>(n));
    addNonNegativeBreakRun(out.data(), source.data(), n, 2);  // reaches the largest exactly
    EXPECT_EQ(out.back(), Largest);
    try {
      addNonNegativeBreakRun(out.data(), source.data(), n, 3);
      ADD_FAILURE() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
    }
  }
}
