// The program frame shared by gap_replay and rope_replay: start-up, the failure report and the
// exit status.
//
// Exit statuses: 0 after a complete replay; 1 after a failure, reported as one line
// "unhandled exception: " + message on standard error; 2 when gap_replay cannot examine its
// standard output at start-up. Running out of memory is a failure too, reported as
// "unhandled exception: out of memory" by a path that needs no memory. A report that cannot be
// written (standard error closed, full, or a pipe without a reader) changes nothing: no signal,
// the same status. Arguments, the environment and standard input are never read.
// The process ends without tearing anything down: the final structure stays in memory.
#pragma once

#include <new>

#include "common/failure.h"

enum class StandardOutput {
  Prepared,   // a buffered stream on descriptor 1, examined at start-up and flushed at exit
  Untouched,  // descriptor 1 is never touched
};

namespace frame_detail {
void prepare(StandardOutput output) noexcept;
[[noreturn]] void finish(StandardOutput output, int status) noexcept;
[[noreturn]] void reportFailure(StandardOutput output, const Failure& failure) noexcept;
[[noreturn]] void reportOutOfMemory(StandardOutput output) noexcept;
}  // namespace frame_detail

// Holds a run's structure without ever destroying it: the frame ends the process with the final
// structure still in memory, so nothing is torn down. Keep it in static storage: the frame ends
// the process after the replay's own frame is gone.
template <class Structure>
union KeptUntilExit {
  Structure value;
  KeptUntilExit() : value() {}
  ~KeptUntilExit() {}
};

// Runs `replay` once inside the frame and ends the process with its status; never returns.
// Nothing inside `replay` catches a failure: the first one abandons the replay and is reported.
template <class Replay>
[[noreturn]] void runProgram(StandardOutput output, Replay&& replay) noexcept {
  frame_detail::prepare(output);
  try {
    replay();
  } catch (const Failure& failure) {
    frame_detail::reportFailure(output, failure);
  } catch (const std::bad_alloc&) {
    frame_detail::reportOutOfMemory(output);
  }
  frame_detail::finish(output, 0);
}
