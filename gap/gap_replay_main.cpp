// gap_replay: replays the editing trace into a persistent gap buffer. No arguments, no output.
#include "common/program_frame.h"
#include "trace/replay_loop.h"

int main() {
  runProgram(StandardOutput::Prepared, [] {
    int structure = 0;
    replayEditTrace(structure, [](int s, std::int32_t, const Text&, const LineBreaks&) { return s; });
  });
}
