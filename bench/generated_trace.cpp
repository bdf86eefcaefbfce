#include "bench/generated_trace.h"

#include <algorithm>
#include <random>
#include <string>

#include "gap/gap_buffer.h"
#include "rope/rope_node.h"

namespace {

struct PatternName {
  GeneratedPattern pattern;
  std::string_view name;
};

constexpr PatternName PatternNames[] = {
    {GeneratedPattern::Middle, "middle"},
    {GeneratedPattern::Ends, "ends"},
    {GeneratedPattern::Random, "random"},
};

// One line break more than a leaf or a piece keeps by joining: two such texts never join, nor
// does either with any part of the other.
constexpr std::int32_t TextBreaks = std::max(LeafBreakLimit, JoinBreakLimit) + 1;

}  // namespace

std::optional<GeneratedPattern> generatedPatternNamed(std::string_view name) {
  for (const PatternName& p : PatternNames)
    if (p.name == name) return p.pattern;
  return std::nullopt;
}

FileTrace generatedTrace(GeneratedPattern pattern, std::int32_t insertions) {
  const std::string text(TextBreaks, '\n');
  FileTrace trace;
  for (const PatternName& p : PatternNames)
    if (p.pattern == pattern) trace.name = std::string(p.name) + ":" + std::to_string(insertions);
  // A fixed seed, and positions taken from the engine's own output (its sequence is the same
  // with every standard library, unlike a distribution's).
  std::mt19937 engine(20);
  std::int64_t length = 0;
  trace.patches.reserve(static_cast<std::size_t>(insertions));
  for (std::int32_t i = 0; i < insertions; ++i) {
    std::int64_t position = 0;
    switch (pattern) {
      case GeneratedPattern::Middle:
        position = length / 2;
        break;
      case GeneratedPattern::Ends:
        position = i % 2 == 0 ? 0 : length;
        break;
      case GeneratedPattern::Random:
        position = static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(length + 1));
        break;
    }
    trace.patches.push_back({static_cast<std::int32_t>(position), Text::copyOf(text)});
    length += static_cast<std::int64_t>(text.size());
  }
  return trace;
}
