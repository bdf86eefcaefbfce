// `EditTrace`: the recorded editing history that both programs replay.
//
// 19,749 insertion patches of one source file, element 0 first, in read-only data. Each element
// is a position and a reference to its text; equal texts are stored once (557 distinct texts,
// their characters in read-only data), and the structures may keep a trace text as a piece or
// leaf text without copying it. The table is generated at build time from the recorded history
// and is never changed: a text's header has the count 0, "lives for the run", so no handle
// counts, changes or frees it.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

inline constexpr std::int32_t EditTraceLength = 19749;
inline constexpr std::int32_t EditTraceTextCount = 557;

// Every distinct text of the trace, the empty text among them.
// Not const: a text handle refers to its text's block for change, though one that lives for the
// run (its count 0) is never changed.
extern TextRep EditTraceTexts[EditTraceTextCount];

struct TracePatch {
  std::int32_t position;   // characters before the insertion point; never negative here
  std::uint16_t textIndex;  // into EditTraceTexts

  TextRep& textRep() const noexcept { return EditTraceTexts[textIndex]; }
  // The text, referred to in place.
  Text text() const noexcept { return Text::borrowStatic(textRep()); }
  std::string_view textView() const noexcept {
    return {textRep().chars, static_cast<std::size_t>(textRep().length)};
  }
};

extern const TracePatch EditTrace[EditTraceLength];
