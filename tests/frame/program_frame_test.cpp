// The program frame, observed from outside on the real binaries: output, status, failures.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Where the build put the programs under test.
std::string programPath(const char* name) {
  const std::string n = name;
  if (n == "GAP_REPLAY") return GAP_REPLAY_PATH;
  if (n == "ROPE_REPLAY") return ROPE_REPLAY_PATH;
  return FRAME_PROBE_PATH;
}

// Where the child's standard output goes.
enum class Stdout { Pipe, Closed, File, Terminal };

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

std::string drain(int fd) {
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

// Runs `path args...` with standard error on a pipe and standard output as `where` says;
// `outFd` is the descriptor used for File and Terminal.
ProgramRun runProgram(const std::string& path, std::vector<std::string> args, Stdout where,
               int outFd = -1, bool closeStderr = false) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(::pipe(outPipe), 0);
  EXPECT_EQ(::pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (where) {
    case Stdout::Pipe: posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1); break;
    case Stdout::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case Stdout::File:
    case Stdout::Terminal: posix_spawn_file_actions_adddup2(&actions, outFd, 1); break;
  }
  if (closeStderr)
    posix_spawn_file_actions_addclose(&actions, 2);
  else
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ), 0) << path;
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProgramRun run;
  run.out = drain(outPipe[0]);
  run.err = drain(errPipe[0]);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

const char* const Programs[] = {"GAP_REPLAY", "ROPE_REPLAY"};

TEST(ProgramFrame, NormalRunWritesNothingAndEndsWithZero) {
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    for (std::vector<std::string> args : {std::vector<std::string>{},
                                          std::vector<std::string>{"--help", "-x", "file.json"}}) {
      ProgramRun run = runProgram(programPath(program), args, Stdout::Pipe);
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
    ProgramRun run = runProgram(programPath(program), {}, Stdout::File, fd);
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
    ProgramRun run = runProgram(programPath(program), {}, Stdout::Terminal, slave);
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
  ProgramRun gap = runProgram(programPath("GAP_REPLAY"), {}, Stdout::Closed);
  EXPECT_EQ(gap.status, 2);
  const std::string first = "unhandled exception: SysErr\n";
  ASSERT_EQ(gap.err.substr(0, first.size()), first);
  const std::string notice = gap.err.substr(first.size());
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 2) << notice;
  EXPECT_EQ(notice.back(), '\n');

  ProgramRun rope = runProgram(programPath("ROPE_REPLAY"), {}, Stdout::Closed);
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
      ProgramRun run = runProgram(programPath("FRAME_PROBE"), {mode, c.kind}, Stdout::Pipe);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.line);
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(std::string("unhandled exception: Overflow\n").size(), 30u);
}

TEST(ProgramFrame, FailingReportWriteKeepsTheStatus) {
  ProgramRun failed = runProgram(programPath("FRAME_PROBE"), {"prepared", "Overflow"}, Stdout::Pipe, -1,
                          /*closeStderr=*/true);
  EXPECT_EQ(failed.status, 1);
  ProgramRun startUp = runProgram(programPath("GAP_REPLAY"), {}, Stdout::Closed, -1, /*closeStderr=*/true);
  EXPECT_EQ(startUp.status, 2);
}

}  // namespace
