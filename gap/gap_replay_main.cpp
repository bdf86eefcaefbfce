// gap_replay: replays the editing trace into a persistent gap buffer. No arguments, no output.
#include "common/program_frame.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "trace/replay_loop.h"

int main() {
  runProgram(StandardOutput::Prepared, [] {
    // Static, so that the final structure is still reachable when the frame ends the process
    // (from a stack frame already left, a leak checker would count it lost).
    static KeptUntilExit<GapBuffer> kept;
    // Each insertion is handed the buffer, which it turns into its successor in place.
    replayEditTrace(kept.value, [](GapBuffer&& current, std::int32_t position, const Text& text,
                                   const LineBreaks& textBreaks) {
      return insert(std::move(current), position, text, textBreaks);
    });
  });
}
