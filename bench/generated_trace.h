// Generated traces for the worst cases: one text, inserted again and again at positions that
// follow a pattern. The text holds more line breaks than a rope leaf or a gap piece may gather
// by joining, so no part of the text ever joins it:
//   - middle: at the middle of the text (the length halved, rounded down), which lands inside
//     the previous insertion; every insertion cuts a leaf into three and the rope's height grows
//     by one each time;
//   - ends: at the start and at the end in turn, so the gap walks over every piece each time;
//   - random: at the engine's next number modulo length + 1, the same sequence on every run.
// Every position lies inside the text it is applied to, so every peer replays these too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/trace_file.h"

enum class GeneratedPattern { Middle, Ends, Random };

// The most insertions a generated trace takes: its text's length stays far within 32 bits.
inline constexpr std::int32_t MaxGeneratedInsertions = 1'000'000;

// The pattern named `name` ("middle", "ends", "random"), or none.
[[nodiscard]] std::optional<GeneratedPattern> generatedPatternNamed(std::string_view name);

// `insertions` insertions of the text by `pattern`, named "PATTERN:INSERTIONS".
[[nodiscard]] FileTrace generatedTrace(GeneratedPattern pattern, std::int32_t insertions);
