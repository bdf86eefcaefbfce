// The step log of `replay_stats --steps`: what each structure did with each patch of a trace, one
// JSON object per line (JSON Lines), for finding the first insertion where two implementations
// of the benchmark part. The format is documented in docs/porting.md ("The step log").
#pragma once

#include <cstdint>
#include <iosfwd>

#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "rope/line_rope.h"
#include "rope/rope_probe.h"
#include "tools/replay_mode.h"
#include "tools/trace_file.h"

// The name and version the log's header line gives.
inline constexpr char StepLogFormat[] = "edit-replay-steps";
inline constexpr int StepLogVersion = 1;

// Both structures at the end of the replay, and the counters of the rules they took: the same
// as a replay without the log makes.
struct StepLogReplay {
  GapBuffer gap = emptyGapBuffer();
  GapCounters gapCounters;
  LineRope rope;
  RopeCounters ropeCounters;
};

// Replays `trace` into both structures, patch by patch, the way `mode` says, and writes the log
// to `out`: the header line, then one line per patch. Every `digestEvery`-th patch line (none
// for 0) also holds the three fingerprints of that moment.
[[nodiscard]] StepLogReplay replayWithStepLog(const FileTrace& trace, ReplayMode mode,
                                              std::int64_t digestEvery, std::ostream& out);
