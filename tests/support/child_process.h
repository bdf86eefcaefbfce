// Runs a program as a child process, the way a user's shell would, and collects what it wrote
// and how it ended: for the tests that look at the programs from outside.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

struct ChildRun {
  bool signaled = false;
  int status = -1;  // the exit status, or the signal's number when signaled
  std::string out, err;
};

struct ChildSetup {
  enum class Output { Pipe, Closed, Descriptor };
  Output output = Output::Pipe;  // where standard output goes
  int outputFd = -1;             // with Output::Descriptor: a file or terminal
  bool closeStandardError = false;
  std::optional<rlim_t> addressSpace;  // bytes, when the address space is limited
};

inline std::string drainDescriptor(int fd) {
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

// Runs `path args...` as `setup` says, standard error on a pipe unless it is closed. No core file
// is written if the child dies of a signal.
inline ChildRun runChild(const std::string& path, const std::vector<std::string>& args,
                         const ChildSetup& setup = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    switch (setup.output) {
      case ChildSetup::Output::Pipe: ::dup2(out[1], 1); break;
      case ChildSetup::Output::Closed: ::close(1); break;
      case ChildSetup::Output::Descriptor: ::dup2(setup.outputFd, 1); break;
    }
    if (setup.closeStandardError)
      ::close(2);
    else
      ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::close(out[1]);
    ::close(err[1]);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (setup.addressSpace) {
      const rlimit limit{*setup.addressSpace, *setup.addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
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
