// rope_replay: replays the editing trace into a persistent line rope. No arguments, no output.
#include "common/program_frame.h"
#include "rope/line_rope.h"
#include "trace/replay_loop.h"

namespace {

// Holds the rope without ever destroying it: the frame ends the process with the final rope
// still in memory, so nothing is torn down.
union KeptRope {
  LineRope rope;
  KeptRope() : rope() {}
  ~KeptRope() {}
};

}  // namespace

int main() {
  runProgram(StandardOutput::Untouched, [] {
    KeptRope kept;
    replayEditTrace(kept.rope,
                    [](const LineRope& rope, std::int32_t position, const Text& text,
                       const LineBreaks& breaks) { return insert(rope, text, breaks, position); });
  });
}
