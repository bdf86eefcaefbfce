// The program frame, observed from outside on the real binaries: output, status, failures.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

// Where the build put the programs under test.
std::string programPath(const char* name) {
  const std::string n = name;
  if (n == "GAP_REPLAY") return GAP_REPLAY_PATH;
  if (n == "ROPE_REPLAY") return ROPE_REPLAY_PATH;
  return FRAME_PROBE_PATH;
}

using Out = ChildSetup::Output;

// Runs `path args...` as `setup` says (both standard streams on pipes unless it says otherwise);
// whatever happens, the program must not die of a signal.
ChildRun runProgram(const std::string& path, const std::vector<std::string>& args,
                    const ChildSetup& setup = {}) {
  ChildRun run = runChild(path, args, setup);
  EXPECT_FALSE(run.signaled) << path << " died of signal " << run.status;
  return run;
}

const char* const Programs[] = {"GAP_REPLAY", "ROPE_REPLAY"};

TEST(ProgramFrame, NormalRunWritesNothingAndEndsWithZero) {
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    for (std::vector<std::string> args : {std::vector<std::string>{},
                                          std::vector<std::string>{"--help", "-x", "file.json"}}) {
      ChildRun run = runProgram(programPath(program), args);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(ProgramFrame, RegularFileStaysAsItWasWithItsOffset) {
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    char name[] = "/tmp/frame_stdout_XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ChildRun run =
        runProgram(programPath(program), {}, {.output = Out::Descriptor, .outputFd = fd});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The child shared this descriptor's offset: it must not have moved.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 3);
    ::close(fd);
    ::unlink(name);
  }
}

TEST(ProgramFrame, TerminalGetsNothing) {
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    int master, slave;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ChildRun run =
        runProgram(programPath(program), {}, {.output = Out::Descriptor, .outputFd = slave});
    ::close(slave);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char byte;
    EXPECT_LE(::read(master, &byte, 1), 0);
    ::close(master);
  }
}

TEST(ProgramFrame, ClosedStandardOutput) {
  ChildRun gap = runProgram(programPath("GAP_REPLAY"), {}, {.output = Out::Closed});
  EXPECT_EQ(gap.status, 2);
  const std::string first = "unhandled exception: SysErr\n";
  ASSERT_EQ(gap.err.substr(0, first.size()), first);
  const std::string notice = gap.err.substr(first.size());
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 2) << notice;
  EXPECT_EQ(notice.back(), '\n');

  ChildRun rope = runProgram(programPath("ROPE_REPLAY"), {}, {.output = Out::Closed});
  EXPECT_EQ(rope.status, 0);
  EXPECT_EQ(rope.err, "");
}

// Standard error on one end of a datagram socket pair: each write the program makes arrives as
// one datagram on the other end.
struct DatagramStandardError {
  int ends[2] = {-1, -1};
  DatagramStandardError() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, ends), 0); }
  ~DatagramStandardError() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  // The writes that arrived, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> all;
    char datagram[4096];
    ssize_t n;
    while ((n = ::recv(ends[1], datagram, sizeof datagram, MSG_DONTWAIT)) >= 0)
      all.emplace_back(datagram, static_cast<std::size_t>(n));
    return all;
  }
};

// The report is the exact line, written in one write (a line written in parts can be cut
// apart by other writers on the same standard error), and the status is 1.
TEST(ProgramFrame, FailureReportIsOneExactLineInOneWriteAndStatusOne) {
  struct Case {
    const char* kind;
    const char* line;
  };
  const Case cases[] = {
      {"Overflow", "unhandled exception: Overflow\n"},
      {"Size", "unhandled exception: Size\n"},
      {"Subscript", "unhandled exception: Subscript\n"},
      {"Fail", "unhandled exception: Fail: Sequence.length\n"},
      {"AuxConstructor", "unhandled exception: AuxConstructor\n"},
      {"SysErr", "unhandled exception: SysErr\n"},
      {"out-of-memory", "unhandled exception: out of memory\n"},
      {"heap-exhausted", "unhandled exception: out of memory\n"},
  };
  for (const char* mode : {"prepared", "untouched"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode) + " " + c.kind);
      const ChildRun run = runProgram(programPath("FRAME_PROBE"), {mode, c.kind});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.line);
      EXPECT_EQ(run.out, "");

      const DatagramStandardError err;
      const ChildRun oneWrite = runProgram(programPath("FRAME_PROBE"), {mode, c.kind},
                                           {.error = Out::Descriptor, .errorFd = err.ends[0]});
      EXPECT_EQ(oneWrite.status, 1);
      EXPECT_EQ(err.writes(), std::vector<std::string>{c.line});
    }
  }
}

// A report that cannot be written, whatever standard error is, changes nothing: no signal (a
// pipe without a reader raises SIGPIPE, a file past its size limit SIGXFSZ) and the same status.
TEST(ProgramFrame, FailingReportWriteKeepsTheStatus) {
  char name[] = "/tmp/frame_stderr_XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  struct Destination {
    const char* name;
    ChildSetup setup;
  };
  const Destination destinations[] = {
      {"closed", {.error = Out::Closed}},
      {"pipe without a reader", {.error = Out::BrokenPipe}},
      {"full device", {.error = Out::Descriptor, .errorFd = full}},
      {"file at its size limit",
       {.error = Out::Descriptor, .errorFd = file, .limits = {{RLIMIT_FSIZE, 0}}}},
  };
  struct Run {
    const char* program;
    std::vector<std::string> args;
    bool closedOutput;
    int status;
  };
  const Run runs[] = {
      {"GAP_REPLAY", {}, true, 2},  // the start-up failure
      {"FRAME_PROBE", {"prepared", "Overflow"}, false, 1},
      {"FRAME_PROBE", {"untouched", "heap-exhausted"}, false, 1},
  };
  for (const Destination& d : destinations) {
    for (const Run& r : runs) {
      SCOPED_TRACE(std::string(d.name) + ", " + r.program + (r.args.empty() ? "" : " ") +
                   (r.args.empty() ? "" : r.args[0] + " " + r.args[1]));
      ChildSetup setup = d.setup;
      if (r.closedOutput) setup.output = Out::Closed;
      EXPECT_EQ(runProgram(programPath(r.program), r.args, setup).status, r.status);
    }
  }
  ::close(full);
  ::close(file);
  ::unlink(name);
}

}  // namespace
