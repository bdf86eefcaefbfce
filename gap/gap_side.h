// `GapSide`: the side of the gap that an insertion away from the gap works on, and so the way the
// gap moves. One walk (gap_walk.h) and one placement (placement.h) serve both directions, each
// instantiated for one of the two values below, so that every test on the side is decided when
// the code is compiled.
//
//   side          S, the piece reached     passing pieces go onto   joins read (in text order)
//   MovingRight   first after the gap      the left lists           H + S passing; S + text
//   MovingLeft    first before the gap     the right lists          S + R passing; text + S
//
// (H and R: the pieces just before and just after the gap.) The text placed at S's far edge goes
// behind S on S's own side; a piece passing the gap joins the piece it meets there.
#pragma once

#include <cstdint>

#include "common/checked.h"
#include "gap/gap_buffer.h"
#include "gap/gap_probe.h"
#include "gap/join_and_cut_rules.h"

namespace gap_detail {

// One side's two parallel lists in a buffer.
struct SideLists {
  TextList GapBuffer::*texts;
  BreaksList GapBuffer::*breaks;
};

struct GapSide {
  SideLists from;   // the lists the gap walks over; S is their first piece
  SideLists to;     // the lists on the other side, which the pieces passed go onto
  bool sBeforeGap;  // S is the first piece before the gap (moving left), not after it
  GapPath passJoin;  // a piece passing the gap joined to the piece it meets
  GapPath passPush;  // a piece passing the gap pushed
  GapPath farJoin;   // the text at S's far edge joined to S
  GapPath farNew;    // the text at S's far edge a piece of its own behind S
  GapPath outside;   // the position beyond the whole text: the text put at that end

  // The position of S's edge away from the gap, given the gap's and S's length.
  [[nodiscard]] std::int32_t farEdge(std::int32_t cursor, std::int32_t sLength) const {
    return sBeforeGap ? checkedSub(cursor, sLength) : checkedAdd(cursor, sLength);
  }
  // Whether `position` lies beyond `edge`, away from the gap.
  [[nodiscard]] bool beyond(std::int32_t position, std::int32_t edge) const {
    return sBeforeGap ? position < edge : position > edge;
  }
  // The line breaks before the gap once a piece of `sBreaks` line breaks has passed it.
  [[nodiscard]] std::int32_t lineCountAfterPass(std::int32_t lineCount,
                                                std::int32_t sBreaks) const {
    return sBeforeGap ? checkedSub(lineCount, sBreaks) : checkedAdd(lineCount, sBreaks);
  }
};

inline constexpr SideLists LeftLists{&GapBuffer::leftTexts, &GapBuffer::leftBreaks};
inline constexpr SideLists RightLists{&GapBuffer::rightTexts, &GapBuffer::rightBreaks};

// from, to, sBeforeGap, then the paths: pass join, pass push, far join, far new, outside.
inline constexpr GapSide MovingRight{RightLists, LeftLists, false,
                                     GapPath::RightPassJoin, GapPath::RightPassPush,
                                     GapPath::RightEndJoin,  GapPath::RightEndNew,
                                     GapPath::RightBeyondEnd};
inline constexpr GapSide MovingLeft{LeftLists, RightLists, true,
                                    GapPath::LeftPassJoin,  GapPath::LeftPassPush,
                                    GapPath::LeftStartJoin, GapPath::LeftStartNew,
                                    GapPath::LeftBeforeStart};

}  // namespace gap_detail
