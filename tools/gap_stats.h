// The gap buffer's figures after a replay of the built-in trace, with every path counter.
#pragma once

#include <string>

#include "tools/stats_report.h"

// Replays the built-in trace into the gap buffer with the counters on and returns the group
// "gap": the final buffer's figures, then the groups "paths" and "assembly".
[[nodiscard]] StatsNode gapReplayStats();

// The final text of the same replay, read back from the buffer.
[[nodiscard]] std::string gapReplayText();
