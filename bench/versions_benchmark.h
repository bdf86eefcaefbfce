// How a benchmark that keeps every version is timed and weighed: one whole replay keeping every
// version per iteration (the versions dropped inside the timed loop), then, once per benchmark,
// one more replay whose versions are weighed and checked:
// - "bytes_per_version": the bytes that the versions beyond the last one hold, over their count,
//   that is what dropping every version but the last gives back (held_bytes.h);
// - "versions": the versions kept, the last included;
// - "versions_checked": the old versions set against a plain replay (version_check.h).
// A sampled version that changed ends the benchmark as an error and the binary with status 1.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/allocation_count.h"
#include "bench/bench_failure.h"
#include "bench/bench_trace.h"
#include "bench/held_bytes.h"
#include "bench/version_check.h"

// What the weighed replay found, kept for the benchmark's further repetitions: the versions and
// their bytes are the same in every replay of the trace.
struct VersionsFigures {
  std::int64_t kept = 0;
  std::optional<double> bytesPerVersion;  // none with fewer than two versions
  std::size_t checked = 0;
  std::optional<std::string> changed;
};

// `keep(patches)` replays the patches keeping every version and returns them (kept_versions.h);
// `check(patches, versions)` says which sampled version changed, if one did. `figures` is the
// benchmark's own (named `benchmark` in a failure), empty until its first repetition has weighed
// its versions.
template <class Keep, class Check>
void runVersions(benchmark::State& state, const char* benchmark,
                 std::optional<VersionsFigures>& figures, Keep&& keep, Check&& check) {
  const std::span<const FilePatch> patches = benchPatches();
  const std::uint64_t before = allocationsSoFar();
  try {
    for (auto _ : state) {
      auto versions = keep(patches);
      benchmark::DoNotOptimize(versions);
      benchmark::ClobberMemory();
    }
  } catch (const std::out_of_range& e) {
    state.SkipWithError(e.what());
    return;
  }
  const std::uint64_t allocations = allocationsSoFar() - before;
  if (!figures) {
    VersionsFigures weighed;
    const HeldBytesWindow window;
    auto versions = keep(patches);
    const std::int64_t all = window.reading();
    weighed.kept = static_cast<std::int64_t>(versions.size());
    weighed.checked = sampledVersions(versions.size()).size();
    weighed.changed = check(patches, versions);
    if (versions.size() > 1) {
      versions.erase(versions.begin(), versions.end() - 1);
      weighed.bytesPerVersion =
          static_cast<double>(all - window.reading()) / static_cast<double>(weighed.kept - 1);
    }
    figures = std::move(weighed);
    if (figures->changed) recordBenchFailure(std::string(benchmark) + ": " + *figures->changed);
  }
  if (figures->changed) {
    state.SkipWithError(figures->changed->c_str());
    return;
  }
  state.counters["allocs_per_replay"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["versions"] = static_cast<double>(figures->kept);
  state.counters["versions_checked"] = static_cast<double>(figures->checked);
  if (figures->bytesPerVersion) state.counters["bytes_per_version"] = *figures->bytesPerVersion;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(patches.size()));
}
