#include "common/program_frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <new>

namespace {

constexpr int OutputFd = 1;
constexpr int ErrorFd = 2;
constexpr std::size_t OutputBufferBytes = 4096;

// The buffered standard-output stream of gap_replay. Nothing is ever placed into it, so the
// flush at exit writes nothing; it exists so that the program examines descriptor 1 as a
// buffered stream would.
struct OutputStream {
  bool lineBuffered = false;      // a terminal: flush at each line
  bool regularFile = false;
  off_t startOffset = 0;          // for a regular file, where writing would begin
  char* buffer = nullptr;
  std::size_t used = 0;
};

OutputStream output;
char outputBuffer[OutputBufferBytes];
StandardOutput runMode = StandardOutput::Untouched;  // for the out-of-memory report

void writeAll(int fd, const char* bytes, std::size_t count) noexcept {
  while (count > 0) {
    ssize_t written = ::write(fd, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void flushOutput() noexcept {
  if (output.used > 0) writeAll(OutputFd, output.buffer, output.used);
  output.used = 0;
}

// One write whose result is ignored: the status stays as it is when standard error is gone.
// A write to a pipe without a reader, or to a file past its size limit, would also raise a
// signal whose default action ends the process; ignored, the write just fails.
void writeErrorOnce(const char* bytes, std::size_t count) noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  ssize_t ignored = ::write(ErrorFd, bytes, count);
  (void)ignored;
}

constexpr char StartUpFailure[] =
    "unhandled exception: SysErr\n"
    "internal error: standard output (descriptor 1) could not be examined at start-up;\n"
    "nothing was replayed. This is a fault of the environment, not of the trace.\n";

// Called by `operator new` when the heap refuses, instead of throwing std::bad_alloc: the
// exception object needs memory of its own, which an exhausted heap may not have (the runtime's
// emergency reserve for it is allocated at start-up and is missing when that failed too). The
// report needs none.
[[noreturn]] void reportHeapExhausted() { frame_detail::reportOutOfMemory(runMode); }

}  // namespace

namespace frame_detail {

void prepare(StandardOutput mode) noexcept {
  runMode = mode;
  std::set_new_handler(reportHeapExhausted);
  if (mode != StandardOutput::Prepared) return;
  output.lineBuffered = ::isatty(OutputFd) == 1;
  struct stat status;
  bool ok = ::fstat(OutputFd, &status) == 0;
  if (ok && S_ISREG(status.st_mode)) {
    output.regularFile = true;
    output.startOffset = ::lseek(OutputFd, 0, SEEK_CUR);
    ok = output.startOffset != static_cast<off_t>(-1);
  }
  if (!ok) {
    writeErrorOnce(StartUpFailure, sizeof StartUpFailure - 1);
    ::_exit(2);
  }
  output.buffer = outputBuffer;
}

void finish(StandardOutput mode, int status) noexcept {
  if (mode == StandardOutput::Prepared) flushOutput();
  ::_exit(status);
}

void reportFailure(StandardOutput mode, const Failure& failure) noexcept {
  constexpr char Prefix[] = "unhandled exception: ";
  char line[256];
  std::size_t used = sizeof Prefix - 1;
  std::memcpy(line, Prefix, used);
  used += failure.formatMessage(line + used, sizeof line - used - 1);
  line[used++] = '\n';
  writeErrorOnce(line, used);
  finish(mode, 1);
}

void reportOutOfMemory(StandardOutput mode) noexcept {
  constexpr char Line[] = "unhandled exception: out of memory\n";
  writeErrorOnce(Line, sizeof Line - 1);
  finish(mode, 1);
}

}  // namespace frame_detail
