/*
 * Pins the checked 32-bit helpers at their limits, pairing the last accepted value with the first
 * refused one, and fixes the exact message of each failure kind listed.
 */
#include "common/checked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// Runs the operation and returns the kind of the `Failure` it throws. If nothing is thrown, the
// test is already marked failed, so the `SysErr` returned then only satisfies the return type.
FailureKind kindOf(auto&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.kind();
  }
  ADD_FAILURE() << "no failure raised";
  return FailureKind::SysErr;
}

TEST(CheckedArithmetic, SumsAndDifferencesAtThe32BitEdges) {
  EXPECT_EQ(checkedAdd(Max - 1, 1), Max);
  EXPECT_EQ(checkedAdd(Min, Max), -1);
  EXPECT_EQ(checkedSub(Min + 1, 1), Min);
  // -1 - Max is exactly Min and still fits, whereas 0 - Min below would be Max + 1.
  EXPECT_EQ(checkedSub(-1, Max), Min);
  EXPECT_EQ(kindOf([] { (void)checkedAdd(Max, 1); }), FailureKind::Overflow);
  EXPECT_EQ(kindOf([] { (void)checkedAdd(Min, -1); }), FailureKind::Overflow);
  EXPECT_EQ(kindOf([] { (void)checkedSub(Min, 1); }), FailureKind::Overflow);
  EXPECT_EQ(kindOf([] { (void)checkedSub(0, Min); }), FailureKind::Overflow);
}

TEST(CheckedArithmetic, LengthNarrowingFailsWithSequenceLength) {
  EXPECT_EQ(narrowLength(std::size_t{0x7fffffff}), Max);
  // Caught by hand because `kindOf` passes on only the kind, and the text matters here too.
  try {
    (void)narrowLength(std::size_t{0x80000000});
    FAIL() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Fail);
    EXPECT_STREQ(failure.text(), "Sequence.length");
  }
}

TEST(CheckedArithmetic, IndexAndSizeChecks) {
  checkIndex(0, 1);
  checkIndex(Max - 1, Max);
  EXPECT_EQ(kindOf([] { checkIndex(-1, 5); }), FailureKind::Subscript);
  EXPECT_EQ(kindOf([] { checkIndex(5, 5); }), FailureKind::Subscript);
  // An empty sequence has no valid index, not even 0.
  EXPECT_EQ(kindOf([] { checkIndex(0, 0); }), FailureKind::Subscript);
  checkNewSize(0);
  EXPECT_EQ(kindOf([] { checkNewSize(-1); }), FailureKind::Size);
}

TEST(FailureMessages, EveryKindHasItsExactMessage) {
  struct Case {
    Failure failure;
    const char* message;
  };
  const Case cases[] = {
      {Failure(FailureKind::Overflow), "Overflow"},
      {Failure(FailureKind::Size), "Size"},
      {Failure(FailureKind::Subscript), "Subscript"},
      {Failure(FailureKind::Fail, "Sequence.length"), "Fail: Sequence.length"},
      {Failure(FailureKind::AuxConstructor), "AuxConstructor"},
      {Failure(FailureKind::SysErr), "SysErr"},
  };
  for (const Case& c : cases) {
    char out[64];
    std::size_t n = c.failure.formatMessage(out, sizeof out);
    // The string is built from the returned length, so the comparison does not rely on a
    // terminating null.
    EXPECT_EQ(std::string(out, n), c.message);
  }
}

}  // namespace
