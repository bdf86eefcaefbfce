// The limits and faults of the programs' frame, seen from outside: each 32-bit limit reached
// through the real functions ends with its exact report line and status 1; an allocation that
// fails in the middle of a replay, by an injected allocator or an address-space limit, ends
// with the one out-of-memory line and status 1, never with a signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

#if defined(__SANITIZE_ADDRESS__)
#define BUILT_WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUILT_WITH_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

TEST(FrameLimits, EachLimitEndsWithItsReportLineAndStatusOne) {
  struct Case {
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"gap-sum-at-the-gap", "unhandled exception: Overflow\n"},
      {"gap-sum-moving-right", "unhandled exception: Overflow\n"},
      {"rope-fit-sum", "unhandled exception: Overflow\n"},
      {"shift-up-entry", "unhandled exception: Overflow\n"},
      {"join-two-texts", "unhandled exception: Size\n"},
      {"join-text-list", "unhandled exception: Size\n"},
      {"text-length", "unhandled exception: Fail: Sequence.length\n"},
      {"negative-count", "unhandled exception: Size\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = runChild(LIMIT_PROBE_PATH, {c.name});
    EXPECT_FALSE(run.signaled) << "signal " << run.status;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
  }
}

const std::string OutOfMemoryLine = "unhandled exception: out of memory\n";

// Non-empty patches of the built-in trace: the number of insertions a replay makes.
constexpr std::int64_t ReplayInsertions = 17'786;

// Every allocation after the N-th insertion fails: the replay stops there with the one line.
TEST(FrameLimits, AllocationFailingInTheMiddleOfAReplay) {
  for (const char* structure : {"gap", "rope"}) {
    for (std::int64_t after : {1, 100, 5'000, 15'000}) {
      SCOPED_TRACE(std::string(structure) + ", after insertion " + std::to_string(after));
      const ChildRun run =
          runChild(OUT_OF_MEMORY_PROBE_PATH, {structure, std::to_string(after)});
      EXPECT_FALSE(run.signaled) << "signal " << run.status;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, OutOfMemoryLine);
      // The probe says where the refusal came: after the arming insertion, before the end.
      const std::string prefix = "allocation refused after insertion ";
      ASSERT_EQ(run.out.substr(0, prefix.size()), prefix) << run.out;
      const std::int64_t at = std::atoll(run.out.c_str() + prefix.size());
      EXPECT_GE(at, after);
      EXPECT_LT(at, ReplayInsertions);
    }
  }
}

// The real programs under address-space limits, in steps of 8 KiB from the smallest under which
// they start to the smallest under which they finish: every run ends with the one out-of-memory
// line and status 1 or replays the whole trace (or, should a library need more room than an
// earlier one, is refused by the loader with status 127 before main); none dies of a signal.
TEST(FrameLimits, ProgramsUnderAnAddressSpaceLimit) {
#if defined(BUILT_WITH_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a sanitized program "
                  "cannot run under an address-space limit; the release build runs this test";
#else
  for (const char* program : {GAP_REPLAY_PATH, ROPE_REPLAY_PATH}) {
    SCOPED_TRACE(program);
    // The smallest limits, to 16 KiB, under which the program starts (the loader maps its
    // libraries and main runs: it ends with status 0 or 1) and under which it finishes.
    auto smallest = [&](rlim_t low, rlim_t high, auto holds) {
      while (high - low > (16 << 10)) {
        const rlim_t mid = low + (high - low) / 2;
        (holds(runChild(program, {}, {.addressSpace = mid})) ? high : low) = mid;
      }
      return high;
    };
    const rlim_t most = rlim_t{1} << 30;
    ASSERT_EQ(runChild(program, {}, {.addressSpace = most}).status, 0);
    const rlim_t finishes = smallest(64 << 10, most, [](const ChildRun& run) {
      return !run.signaled && run.status == 0;
    });
    const rlim_t starts = smallest(64 << 10, finishes, [](const ChildRun& run) {
      return !run.signaled && (run.status == 0 || run.status == 1);
    });
    std::printf("%s starts under %llu KiB and finishes under %llu KiB\n", program,
                static_cast<unsigned long long>(starts >> 10),
                static_cast<unsigned long long>(finishes >> 10));
    int refusedByLoader = 0, outOfMemory = 0, finished = 0;
    for (rlim_t limit = starts; limit <= finishes; limit += 8 << 10) {
      const ChildRun run = runChild(program, {}, {.addressSpace = limit});
      SCOPED_TRACE("limit " + std::to_string(limit));
      ASSERT_FALSE(run.signaled) << "signal " << run.status << ", " << run.err;
      EXPECT_EQ(run.out, "");
      if (run.status == 127) {
        ++refusedByLoader;  // the dynamic loader could not map a library: main never ran
      } else if (run.status == 1) {
        EXPECT_EQ(run.err, OutOfMemoryLine);
        ++outOfMemory;
      } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        ++finished;
      }
    }
    EXPECT_GT(outOfMemory, 0) << refusedByLoader << " refused by the loader, " << finished
                              << " finished";
    std::printf("  %d limits refused by the loader, %d out of memory, %d finished\n",
                refusedByLoader, outOfMemory, finished);
  }
#endif
}

}  // namespace
