// Runs a program as a child process, the way a user's shell would, and collects what it wrote
// and how it ended: for the tests that look at the programs from outside.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

struct ChildRun {
  bool signaled = false;
  int status = -1;  // the exit status, or the signal's number when signaled
  std::string out, err;
};

struct ChildSetup {
  // Where a standard stream goes: a pipe the parent drains, closed, a given descriptor (a file, a
  // terminal, a socket), or a pipe whose reading end is already closed.
  enum class Output { Pipe, Closed, Descriptor, BrokenPipe };
  Output output = Output::Pipe;  // standard output
  int outputFd = -1;             // with Output::Descriptor
  Output error = Output::Pipe;   // standard error
  int errorFd = -1;              // with Output::Descriptor
  struct Limit {
    int resource;  // RLIMIT_AS, RLIMIT_DATA, RLIMIT_FSIZE, ...
    rlim_t value;
  };
  std::vector<Limit> limits = {};  // set in the child (soft and hard) before the program starts
};

inline std::string drainDescriptor(int fd) {
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

// Runs `path args...` as `setup` says. No core file is written if the child dies of a signal.
inline ChildRun runChild(const std::string& path, const std::vector<std::string>& args,
                         const ChildSetup& setup = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto place = [](int target, ChildSetup::Output where, int fd, int pipeEnd) {
      switch (where) {
        case ChildSetup::Output::Pipe: ::dup2(pipeEnd, target); break;
        case ChildSetup::Output::Closed: ::close(target); break;
        case ChildSetup::Output::Descriptor: ::dup2(fd, target); break;
        case ChildSetup::Output::BrokenPipe: {
          int broken[2];
          if (::pipe(broken) != 0) ::_exit(126);
          ::close(broken[0]);
          ::dup2(broken[1], target);
          ::close(broken[1]);
          break;
        }
      }
    };
    place(1, setup.output, setup.outputFd, out[1]);
    place(2, setup.error, setup.errorFd, err[1]);
    ::close(out[0]);
    ::close(err[0]);
    ::close(out[1]);
    ::close(err[1]);
    // As a shell starts a program: the signals a failing write raises have their default action,
    // whatever the test runner chose for itself.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const ChildSetup::Limit& limit : setup.limits) {
      const rlimit value{limit.value, limit.value};
      ::setrlimit(limit.resource, &value);
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(126);
  }
  ::close(out[1]);
  ::close(err[1]);
  ChildRun run;
  run.out = drainDescriptor(out[0]);
  run.err = drainDescriptor(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.signaled = WIFSIGNALED(status);
  run.status = run.signaled ? WTERMSIG(status) : WEXITSTATUS(status);
  return run;
}
