// The limits and faults of the programs' frame, seen from outside: each 32-bit limit reached
// through the real functions ends with its exact report line and status 1; an allocation that
// fails in the middle of a replay, by an injected allocator or a memory limit, ends with the one
// out-of-memory line and status 1, never with a signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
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
      {"gap-sum-at-the-gap-after-a-join", "unhandled exception: Overflow\n"},
      {"gap-sum-three-pieces", "unhandled exception: Overflow\n"},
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

// The real programs under each memory limit (`ulimit -v`, `ulimit -d`), page by page from the
// largest under which the dynamic loader still refuses them (status 127: main never ran) to the
// smallest under which they replay the whole trace. Every run ends with the one out-of-memory
// line and status 1 or replays the whole trace (or, should the loader need more room than under
// a smaller limit, is refused by it before main); none dies of a signal. Near the bottom the
// heap cannot even spare the runtime its emergency room for exception objects, so a failure
// that needed one could not be raised.
TEST(FrameLimits, ProgramsUnderEveryMemoryLimit) {
#if defined(BUILT_WITH_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a sanitized program "
                  "cannot run under a memory limit; the other builds run this test";
#else
  const rlim_t page = static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  struct Limit {
    const char* name;
    int resource;
  };
  for (const Limit& kind : {Limit{"address space", RLIMIT_AS}, Limit{"data", RLIMIT_DATA}}) {
    for (const char* program : {GAP_REPLAY_PATH, ROPE_REPLAY_PATH}) {
      SCOPED_TRACE(std::string(program) + ", " + kind.name);
      auto run = [&](rlim_t limit) {
        return runChild(program, {}, {.limits = {{kind.resource, limit}}});
      };
      auto refusedByLoader = [](const ChildRun& r) { return !r.signaled && r.status == 127; };
      auto finished = [](const ChildRun& r) { return !r.signaled && r.status == 0; };
      // The last page at which `holds` fails, between `low` (where it fails) and `high` (where
      // it holds), both multiples of a page.
      auto lastFailing = [&](rlim_t low, rlim_t high, auto holds) {
        while (high - low > page) {
          const rlim_t mid = low + (high - low) / page / 2 * page;
          (holds(run(mid)) ? high : low) = mid;
        }
        return low;
      };
      const rlim_t most = rlim_t{1} << 30;
      ASSERT_TRUE(finished(run(most)));
      rlim_t refused = most;
      while (!refusedByLoader(run(refused))) {
        refused /= 2;
        ASSERT_GE(refused, page) << "no limit under which the loader refuses the program";
      }
      const rlim_t bottom = lastFailing(refused, most, [&](const ChildRun& r) {
        return !refusedByLoader(r);
      });
      const rlim_t top = lastFailing(bottom, most, finished) + page;
      std::printf("%s, %s: refused by the loader up to %llu KiB, finishes from %llu KiB\n",
                  program, kind.name, static_cast<unsigned long long>(bottom >> 10),
                  static_cast<unsigned long long>(top >> 10));
      int refusedAgain = 0, outOfMemory = 0, finishedRuns = 0;
      for (rlim_t limit = bottom; limit <= top; limit += page) {
        const ChildRun r = run(limit);
        SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " KiB");
        ASSERT_FALSE(r.signaled) << "signal " << r.status << ", " << r.err;
        EXPECT_EQ(r.out, "");
        if (r.status == 127) {
          ++refusedAgain;
        } else if (r.status == 1) {
          EXPECT_EQ(r.err, OutOfMemoryLine);
          ++outOfMemory;
        } else {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.err, "");
          ++finishedRuns;
        }
      }
      EXPECT_GT(outOfMemory, 0);
      EXPECT_GT(finishedRuns, 0);
      std::printf("  %d refused by the loader, %d out of memory, %d finished\n", refusedAgain,
                  outOfMemory, finishedRuns);
    }
  }
#endif
}

}  // namespace
