// Counters of the paths that insertions take and of the arrays they assemble.
//
// `insert` takes its probe as its last argument, a template parameter passed by value. The
// programs use `NoGapProbe`, whose calls are empty and vanish when inlined, so they run the same
// instructions as code without counters; tests and tools use `CountingGapProbe`, which counts
// into a `GapCounters` of their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "common/insertion_probe.h"
#include "gap/break_recipe.h"

enum class GapPath : std::uint8_t {
  GapEmpty,         // at the gap, the left lists empty: the text becomes the only left piece
  GapJoin,          // at the gap, joined to the piece before the gap
  GapNew,           // at the gap, pushed as a new piece
  RightPassJoin,    // moving right, a passing piece joined to the piece before the gap
  RightPassPush,    // moving right, a passing piece pushed onto the left
  RightEndJoin,     // the text joined to the end of the piece after the gap
  RightEndNew,      // the text placed as a new piece behind the piece after the gap
  RightCutOne,      // cut moving right: one piece
  RightCutPrefix,   // cut moving right: the text joins the prefix
  RightCutSuffix,   // cut moving right: the text joins the suffix
  RightCutThree,    // cut moving right: three pieces
  RightBeyondEnd,   // moving right past the last piece: the text appended at the end
  LeftPassJoin,     // moving left, a passing piece joined to the piece after the gap
  LeftPassPush,     // moving left, a passing piece pushed onto the right
  LeftStartJoin,    // the text joined to the start of the piece before the gap
  LeftStartNew,     // the text placed as a new piece in front of the piece before the gap
  LeftCutOne,       // cut moving left: one piece
  LeftCutPrefix,    // cut moving left: the text joins the prefix
  LeftCutSuffix,    // cut moving left: the text joins the suffix
  LeftCutThree,     // cut moving left: three pieces
  LeftBeforeStart,  // moving left past the first piece: the text put at the start
};
inline constexpr int GapPathCount = 21;

// The stable name of each path, as `replay_stats` writes it (a key of `paths`, a step-log event).
[[nodiscard]] constexpr const char* gapPathName(GapPath path) noexcept {
  constexpr const char* Names[] = {
      "gap_empty",         "gap_join",         "gap_new",          "right_pass_join",
      "right_pass_push",   "right_end_join",   "right_end_new",    "right_cut_one",
      "right_cut_prefix",  "right_cut_suffix", "right_cut_three",  "right_beyond_end",
      "left_pass_join",    "left_pass_push",   "left_start_join",  "left_start_new",
      "left_cut_one",      "left_cut_prefix",  "left_cut_suffix",  "left_cut_three",
      "left_before_start",
  };
  static_assert(std::size(Names) == GapPathCount);
  return Names[static_cast<int>(path)];
}

// The counts of a run of insertions: plain numbers, read by tests and tools.
struct GapCounters {
  std::array<std::int64_t, GapPathCount> paths{};
  std::array<std::int64_t, BreakRecipeKindCount> assemblies{};  // by recipe kind
  std::int64_t emptyAssemblies = 0;                             // assemblies of count 0
  std::int32_t largestAssembly = 0;                             // the largest count asked for

  std::int64_t pathCount(GapPath p) const noexcept { return paths[static_cast<int>(p)]; }
  std::int64_t assemblyCount(BreakRecipeKind kind) const noexcept {
    return assemblies[static_cast<int>(kind)];
  }
  std::int64_t totalAssemblies() const noexcept {
    std::int64_t total = 0;
    for (std::int64_t n : assemblies) total += n;
    return total;
  }
};

// A probe of the gap buffer: told each path taken (a piece passing the gap, the insertion's own
// path) and each line-break array assembled, with its recipe and count.
template <class Probe>
concept GapProbe = InsertionProbe<Probe> &&
                   requires(const Probe probe, GapPath path, BreakRecipeKind kind,
                            std::int32_t count) {
                     probe.path(path);
                     probe.assembly(kind, count);
                   };

// Probes are small values, passed by value to every step of an insertion.
struct NoGapProbe {
  void path(GapPath) const noexcept {}
  void assembly(BreakRecipeKind, std::int32_t) const noexcept {}
};

// Counts into a `GapCounters` that outlives the insertions.
struct CountingGapProbe {
  GapCounters* counters;

  void path(GapPath p) const noexcept { ++counters->paths[static_cast<int>(p)]; }
  void assembly(BreakRecipeKind kind, std::int32_t count) const noexcept {
    ++counters->assemblies[static_cast<int>(kind)];
    counters->emptyAssemblies += count == 0;
    counters->largestAssembly = std::max(counters->largestAssembly, count);
  }
};
