// The line rope's figures after a replay of the built-in trace, with every rule counter.
#pragma once

#include "tools/stats_report.h"

// Replays the built-in trace into the rope with the counters on and returns the group "rope":
// the final rope's figures, then the groups "leaf_cases" and "joins", then the Merged results at
// the root that were a UnaryNode.
[[nodiscard]] StatsNode ropeReplayStats();
