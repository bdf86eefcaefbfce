#include "common/splice_in_place.h"

#include <cstring>

#include "common/wide_copy.h"

namespace {

// The characters by `memmove` and the entries four at a time, where the processor has no AVX2.
void spliceInPlaceByMemmove(char* chars, std::size_t head, std::size_t tail, const char* text,
                            std::size_t middle, std::int32_t* entries,
                            std::size_t count) noexcept {
  std::memmove(chars + head + middle, chars + head, tail);
  copyInsertedByMemcpy(chars + head, text, middle);
  writeShiftedFrom(entries, entries, static_cast<std::int64_t>(count),
                   static_cast<std::int32_t>(head), static_cast<std::int32_t>(middle));
}

}  // namespace

#if defined(EDIT_REPLAY_WIDE_COPY)

namespace {

// One call for the characters and the entries, in vectors: no call to `memmove`, and the move
// of a short part after the cut in one or two vector moves.
[[gnu::target("avx2")]] void spliceInPlaceWide(char* chars, std::size_t head, std::size_t tail,
                                               const char* text, std::size_t middle,
                                               std::int32_t* entries, std::size_t count) noexcept {
  wide_copy::moveUpWide(chars + head + middle, chars + head, tail);
  wide_copy::copyInsertedWide(chars + head, text, middle);
  wide_copy::writeShiftedFromWide(entries, entries, count, static_cast<std::int32_t>(head),
                                  static_cast<std::int32_t>(middle));
}

}  // namespace

#endif

// The 256-bit characters' move serves where the processor has AVX-512 too: a part after the cut
// is a few hundred bytes, which the 512-bit moves would not take in fewer steps worth the code.
EDIT_REPLAY_CHOOSE_AT_LOAD(SpliceInPlaceFunction, spliceCharsInPlace, spliceInPlaceWide,
                           spliceInPlaceWide, spliceInPlaceByMemmove);

std::vector<splice_in_place_detail::InPlaceWay>
splice_in_place_detail::inPlaceWaysThisProcessorRuns() {
  std::vector<InPlaceWay> ways;
#if defined(EDIT_REPLAY_WIDE_COPY)
  if (cpuHasAvx2()) ways.push_back({"AVX2", spliceInPlaceWide});
#endif
  ways.push_back({"memmove, four entries at a time", spliceInPlaceByMemmove});
  return ways;
}
