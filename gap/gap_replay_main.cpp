// gap_replay: replays the editing trace into a persistent gap buffer. No arguments, no output.
#include "common/program_frame.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "trace/replay_loop.h"

int main() {
  runProgram(StandardOutput::Prepared, [] {
    KeptUntilExit<GapBuffer> kept;
    // Each insertion is assigned to the buffer it was made from, which it turns into its
    // successor in place.
    replayEditTrace(kept.value, [](const GapBuffer& current, std::int32_t position,
                                   const Text& text, const LineBreaks& breaks) {
      return insertion(current, position, text, breaks);
    });
  });
}
