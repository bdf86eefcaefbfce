// The program frame, observed from outside on the real binaries: output, status, failures.
#include <fcntl.h>
#include <pty.h>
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

// Runs `path args...` with standard error on a pipe (or closed) and standard output on a pipe,
// closed, or on `outFd` (a file or a terminal).
enum class Stdout { Pipe, Closed, File, Terminal };

ChildRun runProgram(const std::string& path, std::vector<std::string> args, Stdout where,
                    int outFd = -1, bool closeStderr = false) {
  ChildSetup setup;
  setup.output = where == Stdout::Pipe     ? ChildSetup::Output::Pipe
                 : where == Stdout::Closed ? ChildSetup::Output::Closed
                                           : ChildSetup::Output::Descriptor;
  setup.outputFd = outFd;
  setup.closeStandardError = closeStderr;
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
      ChildRun run = runProgram(programPath(program), args, Stdout::Pipe);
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
    ChildRun run = runProgram(programPath(program), {}, Stdout::File, fd);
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
    ChildRun run = runProgram(programPath(program), {}, Stdout::Terminal, slave);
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
  ChildRun gap = runProgram(programPath("GAP_REPLAY"), {}, Stdout::Closed);
  EXPECT_EQ(gap.status, 2);
  const std::string first = "unhandled exception: SysErr\n";
  ASSERT_EQ(gap.err.substr(0, first.size()), first);
  const std::string notice = gap.err.substr(first.size());
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 2) << notice;
  EXPECT_EQ(notice.back(), '\n');

  ChildRun rope = runProgram(programPath("ROPE_REPLAY"), {}, Stdout::Closed);
  EXPECT_EQ(rope.status, 0);
  EXPECT_EQ(rope.err, "");
}

TEST(ProgramFrame, FailureReportIsOneExactLineAndStatusOne) {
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
  };
  for (const char* mode : {"prepared", "untouched"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode) + " " + c.kind);
      ChildRun run = runProgram(programPath("FRAME_PROBE"), {mode, c.kind}, Stdout::Pipe);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.line);
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(std::string("unhandled exception: Overflow\n").size(), 30u);
}

TEST(ProgramFrame, FailingReportWriteKeepsTheStatus) {
  ChildRun failed = runProgram(programPath("FRAME_PROBE"), {"prepared", "Overflow"}, Stdout::Pipe, -1,
                          /*closeStderr=*/true);
  EXPECT_EQ(failed.status, 1);
  ChildRun startUp = runProgram(programPath("GAP_REPLAY"), {}, Stdout::Closed, -1, /*closeStderr=*/true);
  EXPECT_EQ(startUp.status, 2);
}

}  // namespace
