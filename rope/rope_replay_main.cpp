// rope_replay: replays the editing trace into a persistent line rope. No arguments, no output.
#include "common/program_frame.h"
#include "rope/line_rope.h"
#include "trace/replay_loop.h"

int main() {
  runProgram(StandardOutput::Untouched, [] {
    // Static, so that the final structure is still reachable when the frame ends the process
    // (from a stack frame already left, a leak checker would count it lost).
    static KeptUntilExit<LineRope> kept;
    // Each insertion is handed the rope, which it turns into its successor in place.
    replayEditTrace(kept.value, [](LineRope&& rope, std::int32_t position, const Text& text,
                                   const LineBreaks& textBreaks) {
      return insert(std::move(rope), text, textBreaks, position);
    });
  });
}
